#include "driver/linux/reporttranslator.h"

#include <linux/input-event-codes.h>

namespace {

const uint16_t kButtonCodes[5] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};

const struct { uint16_t usage; uint16_t key; } kConsumerKeys[] = {
    {0xCD, KEY_PLAYPAUSE},   {0x183, KEY_CONFIG},       {0xB7, KEY_STOPCD},
    {0xB5, KEY_NEXTSONG},    {0xB6, KEY_PREVIOUSSONG},  {0xE9, KEY_VOLUMEUP},
    {0xEA, KEY_VOLUMEDOWN},  {0x18A, KEY_MAIL},         {0x194, KEY_FILE},
    {0x192, KEY_CALC},       {0xE2, KEY_MUTE},          {0x221, KEY_SEARCH},
    {0x223, KEY_HOMEPAGE},   {0x224, KEY_BACK},         {0x225, KEY_FORWARD},
    {0x226, KEY_STOP},       {0x227, KEY_REFRESH},      {0x22A, KEY_BOOKMARKS},
    {0x1A2, KEY_PROG3},
};

int16_t le16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

} // namespace

uint16_t ReportTranslator::systemKey(uint8_t usage)
{
    switch (usage) {
    case 0x81: return KEY_POWER;
    case 0x82: return KEY_SLEEP;
    case 0x83: return KEY_WAKEUP;
    default: return 0;
    }
}

uint16_t ReportTranslator::consumerKey(uint16_t usage)
{
    for (const auto &k : kConsumerKeys) {
        if (k.usage == usage)
            return k.key;
    }
    return 0;
}

std::vector<uint16_t> ReportTranslator::keyCodes()
{
    std::vector<uint16_t> codes(std::begin(kButtonCodes), std::end(kButtonCodes));
    for (const auto &k : kConsumerKeys)
        codes.push_back(k.key);
    for (uint8_t usage = 0x81; usage <= 0x83; ++usage)
        codes.push_back(systemKey(usage));
    return codes;
}

namespace {

// One-key-at-a-time collections: a new key releases the one held.
void pressOnly(std::vector<ReportTranslator::Event> &events, uint16_t &held, uint16_t key)
{
    if (held && held != key) {
        events.push_back({EV_KEY, held, 0});
        held = 0;
    }
    if (key && key != held) {
        events.push_back({EV_KEY, key, 1});
        held = key;
    }
}

} // namespace

std::vector<ReportTranslator::Event> ReportTranslator::translate(ReportKind kind, const uint8_t *report, size_t length)
{
    std::vector<Event> events;
    if (kind == ReportKind::Consumer && length == 3) {
        pressOnly(events, m_heldConsumerKey, consumerKey(uint16_t(report[1] | report[2] << 8)));
    } else if (kind == ReportKind::System && length == 2) {
        pressOnly(events, m_heldSystemKey, systemKey(report[1]));
    } else if (kind == ReportKind::Mouse && length >= 6) {
        const uint8_t buttons = report[0] & 0x1F;
        for (int bit = 0; bit < 5; ++bit) {
            const bool now = buttons & (1u << bit);
            if (now != bool(m_buttons & (1u << bit)))
                events.push_back({EV_KEY, kButtonCodes[bit], now ? 1 : 0});
        }
        m_buttons = buttons;
        if (const int16_t x = le16(report + 1))
            events.push_back({EV_REL, REL_X, x});
        if (const int16_t y = le16(report + 3))
            events.push_back({EV_REL, REL_Y, y});
        if (const int8_t wheel = int8_t(report[5]))
            events.push_back({EV_REL, REL_WHEEL, wheel});
        if (length == 7) {
            if (const int8_t hwheel = int8_t(report[6]))
                events.push_back({EV_REL, REL_HWHEEL, hwheel});
        }
    }
    if (!events.empty())
        events.push_back({EV_SYN, SYN_REPORT, 0});
    return events;
}
