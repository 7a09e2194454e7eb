#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/linux/reportlayout.h"

// Turns the receiver's reports, as they leave the filter, into the input
// events the system would have made of them, for re-emission through uinput
// while the receiver's own event nodes are grabbed.
//
// Report layouts (the ones the filter core knows):
//   mouse, 6 or more bytes: buttons (bit 0 left .. bit 4 forward),
//     X and Y as signed 16-bit little endian, vertical wheel (signed),
//     and with 7 bytes the horizontal wheel (signed);
//   consumer control, 3 bytes: report number, 16-bit usage (0 = release);
//   system control, 2 bytes: report number, key (0x81 power down, 0x82
//     sleep, 0x83 wake up, 0 = release).
// Example: 02 05 00 FE FF 01 00 -> BTN_RIGHT 1, REL_X 5, REL_Y -2,
//   REL_WHEEL 1, SYN_REPORT.
class ReportTranslator
{
public:
    struct Event
    {
        uint16_t type;
        uint16_t code;
        int32_t value;
        bool operator==(const Event &o) const { return type == o.type && code == o.code && value == o.value; }
    };

    std::vector<Event> translate(ReportKind kind, const uint8_t *report, size_t length);

    // Key codes the translator may emit (for setting up the uinput device).
    static std::vector<uint16_t> keyCodes();
    // The key code of a consumer usage, 0 when it has none.
    static uint16_t consumerKey(uint16_t usage);
    static uint16_t systemKey(uint8_t usage);

private:
    uint8_t m_buttons = 0;
    uint16_t m_heldConsumerKey = 0;
    uint16_t m_heldSystemKey = 0;
};
