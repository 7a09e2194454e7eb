/*
 * Control interface of the receiver filter (vlusbdriver) and the encoding of
 * the values it captures. Shared by the Windows kernel driver, the Linux
 * capture service and the program's receiver capture back end.
 *
 * Control requests: device type FILE_DEVICE_UNKNOWN (0x22), any access,
 * buffered method, so code = 0x22 << 16 | function << 2. Every value on the
 * wire is 32 bits, little endian (the byte order of both platforms).
 *
 *   request                     code      input            output
 *   IOCTL_WT_HOOK               0x222400  4: semaphore     -
 *   IOCTL_WT_UNHOOK             0x222404  -                -
 *   IOCTL_WT_READ               0x222408  ignored          4: captured value
 *   IOCTL_WT_SET_BUTTON_MASK    0x22240C  4: button mask   -
 *   IOCTL_WT_SET_MEDIA_MASK     0x222410  4: media mask    -
 *   IOCTL_RESET_RINGBUFFER      0x222444  ignored          -
 *
 * Example: with the button mask 0x08 (back button bound), pressing the back
 * button makes the filter store 8, clear bit 0x08 in the report and release
 * the client's semaphore once; IOCTL_WT_READ then returns 08 00 00 00.
 */
#ifndef VLUSBIOCTL_H
#define VLUSBIOCTL_H

#define VL_FILE_DEVICE_UNKNOWN 0x22u
#define VL_CTL_CODE(function) ((VL_FILE_DEVICE_UNKNOWN << 16) | ((function) << 2))

#define IOCTL_WT_HOOK            VL_CTL_CODE(0x900u) /* 0x222400 */
#define IOCTL_WT_UNHOOK          VL_CTL_CODE(0x901u) /* 0x222404 */
#define IOCTL_WT_READ            VL_CTL_CODE(0x902u) /* 0x222408 */
#define IOCTL_WT_SET_BUTTON_MASK VL_CTL_CODE(0x903u) /* 0x22240C */
#define IOCTL_WT_SET_MEDIA_MASK  VL_CTL_CODE(0x904u) /* 0x222410 */
#define IOCTL_RESET_RINGBUFFER   VL_CTL_CODE(0x911u) /* 0x222444 */

/* Completion statuses of the control requests (NTSTATUS values). */
#define VL_STATUS_SUCCESS        0x00000000u
#define VL_STATUS_NO_MEMORY      0xC0000017u /* missing or short buffer, semaphore not usable */
#define VL_STATUS_NOT_SUPPORTED  0xC00000BBu /* any other code or request kind */
#define VL_STATUS_DELETE_PENDING 0xC0000056u /* filter device being removed */

/* Names of the control device as the client opens it. The second one is the
 * older driver of 32-bit Windows 7, which answers the same requests. */
#define VL_DEVICE_NAME_A       "\\\\.\\vlusbdriver"
#define VL_DEVICE_NAME_WIN7X86 "\\\\.\\vlkmdrvkc"

/* Captured values, as stored in the ring and returned by IOCTL_WT_READ. */
#define VL_CAPTURE_LEFT          0x01u /* 1..31: buttons newly pressed in one report */
#define VL_CAPTURE_RIGHT         0x02u
#define VL_CAPTURE_MIDDLE        0x04u
#define VL_CAPTURE_BACK          0x08u /* fourth button */
#define VL_CAPTURE_FORWARD       0x10u /* fifth button */
#define VL_CAPTURE_WHEEL_UP      0x101u
#define VL_CAPTURE_WHEEL_DOWN    0x1FFu
#define VL_CAPTURE_HWHEEL_POS    0x201u
#define VL_CAPTURE_HWHEEL_NEG    0x2FFu
#define VL_CAPTURE_MEDIA         0x40000000u /* + consumer usage: press; alone: release */

/* Button mask bits. */
#define VL_BUTTON_MASK_LEFT       0x001u
#define VL_BUTTON_MASK_RIGHT      0x002u
#define VL_BUTTON_MASK_MIDDLE     0x004u
#define VL_BUTTON_MASK_BACK       0x008u
#define VL_BUTTON_MASK_FORWARD    0x010u
#define VL_BUTTON_MASK_BUTTONS    0x01Fu /* the bits that are also report bits */
#define VL_BUTTON_MASK_WHEEL_UP   0x020u
#define VL_BUTTON_MASK_WHEEL_DOWN 0x040u
#define VL_BUTTON_MASK_HWHEEL_NEG 0x080u
#define VL_BUTTON_MASK_HWHEEL_POS 0x100u

/* Media mask bits and the consumer usages they capture. */
#define VL_MEDIA_MASK_PLAY_PAUSE     0x1u       /* 0xCD */
#define VL_MEDIA_MASK_MEDIA_PLAYER   0x2u       /* 0x183 */
#define VL_MEDIA_MASK_STOP           0x4u       /* 0xB7 */
#define VL_MEDIA_MASK_NEXT_TRACK     0x8u       /* 0xB5 */
#define VL_MEDIA_MASK_PREV_TRACK     0x10u      /* 0xB6 */
#define VL_MEDIA_MASK_VOLUME_UP      0x20u      /* 0xE9 */
#define VL_MEDIA_MASK_VOLUME_DOWN    0x40u      /* 0xEA */
#define VL_MEDIA_MASK_MAIL           0x80u      /* 0x18A */
#define VL_MEDIA_MASK_MY_COMPUTER    0x100u     /* 0x194 */
#define VL_MEDIA_MASK_CALCULATOR     0x200u     /* 0x192 */
#define VL_MEDIA_MASK_MUTE           0x400u     /* 0xE2 */
#define VL_MEDIA_MASK_SEARCH         0x800u     /* 0x221 */
#define VL_MEDIA_MASK_BROWSER_HOME   0x1000u    /* 0x223 */
#define VL_MEDIA_MASK_BROWSER_BACK   0x2000u    /* 0x224 */
#define VL_MEDIA_MASK_BROWSER_FWD    0x4000u    /* 0x225 */
#define VL_MEDIA_MASK_BROWSER_STOP   0x8000u    /* 0x226 */
#define VL_MEDIA_MASK_BROWSER_REFRESH 0x10000u  /* 0x227 */
#define VL_MEDIA_MASK_BOOKMARKS      0x20000u   /* 0x22A */
#define VL_MEDIA_MASK_TASK_SELECT    0x40000u   /* 0x1A2 */
#define VL_MEDIA_MASK_RECEIVER_2003  0x80000u   /* receiver's own codes from here */
#define VL_MEDIA_MASK_RECEIVER_2103  0x100000u
#define VL_MEDIA_MASK_RECEIVER_30D   0x800000u
#define VL_MEDIA_MASK_RECEIVER_308   0x1000000u
#define VL_MEDIA_MASK_RECEIVER_309   0x2000000u
#define VL_MEDIA_MASK_RECEIVER_30A   0x4000000u
#define VL_MEDIA_MASK_RECEIVER_307   0x8000000u
#define VL_MEDIA_MASK_RECEIVER_OTHER 0x10000000u /* 0x301-0x306, 0x30B, 0x30C, 0x30E-0x310 */

#endif
