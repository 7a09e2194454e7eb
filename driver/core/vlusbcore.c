#include "driver/core/vlusbcore.h"

/* Consumer usages the filter can capture and their media-mask bits. The
 * receiver reports its own keys as 0x2003, 0x2103 and 0x301..0x310. */
static const struct { vl_u32 usage; vl_u32 bit; } kMediaTable[] = {
    {0xCD, 0x1},      {0x183, 0x2},     {0xB7, 0x4},      {0xB5, 0x8},
    {0xB6, 0x10},     {0xE9, 0x20},     {0xEA, 0x40},     {0x18A, 0x80},
    {0x194, 0x100},   {0x192, 0x200},   {0xE2, 0x400},    {0x221, 0x800},
    {0x223, 0x1000},  {0x224, 0x2000},  {0x225, 0x4000},  {0x226, 0x8000},
    {0x227, 0x10000}, {0x22A, 0x20000}, {0x1A2, 0x40000}, {0x2003, 0x80000},
    {0x2103, 0x100000},
    {0x30D, 0x800000}, {0x308, 0x1000000}, {0x309, 0x2000000},
    {0x30A, 0x4000000}, {0x307, 0x8000000},
};

void vlcore_init(VlCoreState *state)
{
    vl_u32 i;
    state->semaphore = 0;
    state->buttonMask = 0;
    state->mediaMask = 0;
    state->previousButtons = 0;
    state->lastMediaBit = 0;
    for (i = 0; i < VL_RING_SLOTS; ++i)
        state->ring[i] = 0;
    state->readIndex = 0;
    state->writeIndex = 0;
}

vl_u32 vlcore_media_bit(vl_u32 usage)
{
    vl_u32 i;
    for (i = 0; i < sizeof(kMediaTable) / sizeof(kMediaTable[0]); ++i) {
        if (kMediaTable[i].usage == usage)
            return kMediaTable[i].bit;
    }
    /* 0x301..0x310 without their own bit above share one bit. */
    if (usage >= 0x301 && usage <= 0x310)
        return VL_MEDIA_MASK_RECEIVER_OTHER;
    return 0;
}

void vlcore_append(VlCoreState *state, vl_u32 value)
{
    state->writeIndex = (state->writeIndex + 1) % VL_RING_SLOTS;
    state->ring[state->writeIndex] = value;
}

/* Consumer-control report: byte 0 report number, bytes 1-2 usage (LE). */
static vl_u32 filter_consumer(VlCoreState *state, unsigned char *report)
{
    vl_u32 usage = (vl_u32)report[1] | ((vl_u32)report[2] << 8);
    vl_u32 value;

    if (usage == 0) {
        if (!(state->lastMediaBit & state->mediaMask))
            return 0;
        state->lastMediaBit = 0;
        value = VL_CAPTURE_MEDIA;
    } else {
        vl_u32 bit = vlcore_media_bit(usage);
        if (!bit || !(bit & state->mediaMask))
            return 0;
        state->lastMediaBit = bit;
        value = VL_CAPTURE_MEDIA + usage;
    }
    vlcore_append(state, value);
    report[1] = 0; /* the system sees a key release */
    report[2] = 0;
    return 1;
}

/* Mouse report: byte 0 buttons, byte 5 vertical wheel, byte 6 (7-byte
 * reports only) horizontal wheel, both signed. */
static vl_u32 filter_mouse(VlCoreState *state, unsigned char *report, vl_u32 length)
{
    vl_u32 count = 0;
    vl_u32 cur = report[0];
    vl_u32 prev = state->previousButtons;
    vl_u32 pressed = cur & ~prev;
    vl_s8 wheel;
    int captured;

    if (cur != prev && pressed && ((cur ^ prev) & state->buttonMask & VL_BUTTON_MASK_BUTTONS)) {
        vlcore_append(state, pressed);
        ++count;
    }
    state->previousButtons = cur;
    report[0] = (unsigned char)(cur & ~(state->buttonMask & VL_BUTTON_MASK_BUTTONS));

    /* Wheel bytes beyond +-3 (vertical) and +-2 (horizontal) are fast
     * scrolling that the bound function would not stand for; they pass. */
    wheel = (vl_s8)report[5];
    captured = 0;
    if (wheel >= 1 && wheel <= 3 && (state->buttonMask & VL_BUTTON_MASK_WHEEL_UP)) {
        vlcore_append(state, VL_CAPTURE_WHEEL_UP);
        captured = 1;
    } else if (wheel >= -3 && wheel <= -1 && (state->buttonMask & VL_BUTTON_MASK_WHEEL_DOWN)) {
        vlcore_append(state, VL_CAPTURE_WHEEL_DOWN);
        captured = 1;
    }
    if (captured) {
        report[5] = 0;
        ++count;
    }

    if (length == 7) {
        wheel = (vl_s8)report[6];
        captured = 0;
        if (wheel >= -2 && wheel <= -1 && (state->buttonMask & VL_BUTTON_MASK_HWHEEL_NEG)) {
            vlcore_append(state, VL_CAPTURE_HWHEEL_NEG);
            captured = 1;
        } else if (wheel >= 1 && wheel <= 2 && (state->buttonMask & VL_BUTTON_MASK_HWHEEL_POS)) {
            vlcore_append(state, VL_CAPTURE_HWHEEL_POS);
            captured = 1;
        }
        if (captured) {
            report[6] = 0;
            ++count;
        }
    }
    return count;
}

vl_u32 vlcore_filter_report(VlCoreState *state, unsigned char *report, vl_u32 length)
{
    if (!report || !state->semaphore)
        return 0; /* nothing is captured while not hooked */
    if (length == 3)
        return filter_consumer(state, report);
    if (length >= 6)
        return filter_mouse(state, report, length);
    return 0; /* 2-byte and other transfers pass untouched */
}

static vl_u32 read_u32(const void *buffer)
{
    const unsigned char *b = (const unsigned char *)buffer;
    return (vl_u32)b[0] | ((vl_u32)b[1] << 8) | ((vl_u32)b[2] << 16) | ((vl_u32)b[3] << 24);
}

static void write_u32(void *buffer, vl_u32 value)
{
    unsigned char *b = (unsigned char *)buffer;
    b[0] = (unsigned char)value;
    b[1] = (unsigned char)(value >> 8);
    b[2] = (unsigned char)(value >> 16);
    b[3] = (unsigned char)(value >> 24);
}

static void *swap_semaphore(VlCoreState *state, const VlCoreOps *ops, void *semaphore)
{
    unsigned long token = ops->lock(ops->context);
    void *old = state->semaphore;
    state->semaphore = semaphore;
    ops->unlock(ops->context, token);
    return old;
}

vl_u32 vlcore_control(VlCoreState *state, const VlCoreOps *ops, vl_u32 code,
                      const void *input, vl_u32 inputLength,
                      void *output, vl_u32 outputLength, vl_u32 *information)
{
    unsigned long token;
    void *semaphore = 0;
    void *old;
    vl_u32 status;
    vl_u32 value;

    *information = 0;
    switch (code) {
    case IOCTL_WT_HOOK:
        if (!input || inputLength < 4)
            return VL_STATUS_NO_MEMORY;
        status = ops->referenceSemaphore(ops->context, read_u32(input), &semaphore);
        if (status != VL_STATUS_SUCCESS || !semaphore)
            return status != VL_STATUS_SUCCESS ? status : VL_STATUS_NO_MEMORY;
        /* A second hook replaces the first; its reference is dropped rather
         * than leaked. */
        old = swap_semaphore(state, ops, semaphore);
        if (old)
            ops->dereferenceSemaphore(ops->context, old);
        return VL_STATUS_SUCCESS;

    case IOCTL_WT_UNHOOK:
        vlcore_unhook(state, ops);
        return VL_STATUS_SUCCESS;

    case IOCTL_WT_READ:
        if (!output || outputLength < 4)
            return VL_STATUS_NO_MEMORY;
        token = ops->lock(ops->context);
        state->readIndex = (state->readIndex + 1) % VL_RING_SLOTS;
        value = state->ring[state->readIndex];
        ops->unlock(ops->context, token);
        write_u32(output, value);
        *information = 4;
        return VL_STATUS_SUCCESS;

    case IOCTL_WT_SET_BUTTON_MASK:
    case IOCTL_WT_SET_MEDIA_MASK:
        if (!input || inputLength < 4)
            return VL_STATUS_NO_MEMORY;
        value = read_u32(input);
        token = ops->lock(ops->context);
        if (code == IOCTL_WT_SET_BUTTON_MASK)
            state->buttonMask = value;
        else
            state->mediaMask = value;
        ops->unlock(ops->context, token);
        return VL_STATUS_SUCCESS;

    case IOCTL_RESET_RINGBUFFER:
        token = ops->lock(ops->context);
        state->readIndex = 0;
        state->writeIndex = 0;
        ops->unlock(ops->context, token);
        return VL_STATUS_SUCCESS;

    default:
        return VL_STATUS_NOT_SUPPORTED;
    }
}

void vlcore_unhook(VlCoreState *state, const VlCoreOps *ops)
{
    void *old = swap_semaphore(state, ops, 0);
    if (old)
        ops->dereferenceSemaphore(ops->context, old);
}
