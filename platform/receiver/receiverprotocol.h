#pragma once
// The ZB310A receiver as the software sees it over USB HID: its IDs, its
// collections and their reports, and the command protocol with which the
// program talks to the mouse through it. Shared by the program (app/device),
// the capture service (driver/linux) and the tools. Plain C++, no Qt.
//
// The device simulator (sim/) does not use this header on purpose: it keeps a
// model of its own, so that it checks the program's side independently.
//
// ## Collections (one HID path each; report lengths include the report ID)
//
//   interface  collection  usage page/usage   report                          length
//   MI_00      -           0x0001/0x0002      mouse, unnumbered:               7 (Windows: 8)
//                                               [buttons, x lo, x hi, y lo, y hi, wheel, AC pan]
//   MI_01      Col01       0x000C/0x0001      consumer control, ID 3:           3
//                                               [03, usage lo, usage hi] (usage 0 = release)
//   MI_01      Col02       0x0001/0x0080      system control, ID 4: [04, key]   2
//   MI_01      Col03       0xFF00/0x000E      command channel, ID 0xBA        33 each way
//   MI_01      Col04       0xFF01/0x0000      interrupt channel, ID 9:          8
//                                               [09, x lo, x hi, y lo, y hi, 0, 0, 0]
//
// Report 9 comes when the mouse arrives on this receiver from another host;
// x and y are the pointer position it brings.
//
// ## Command channel
//
// A request is output report 0xBA: byte 0 the ID, then the payload, zeros up
// to 33 bytes. The answer is input report 0xBA fetched right after; its byte
// 0 is a status (01 = done) instead of the ID, byte n the answer's byte n.
//
//   request                        payload (length sent)            answer
//   start pairing                  A0 81 mode slot FF*8      (12)   01
//   poll pairing                   A1 01                     (2)    01 00 waiting, 01 01|02 paired
//   end pairing                    A1 84                     (2)    01
//   status byte                    A7 00 00 00               (4)    01 status
//   receiver RF address            AC                        (12)   01 r3 r2 r1 r0 (big endian)
//   device info start / poll       AE 01 / AE 00             (12)   01 / 01 model[4] battery slot rf0[4] .. rf5[4]
//   device matrix start / poll     B1 01 / B1 00             (12)   01 / 01 m0 .. m5
//   write device matrix            B0 d0 .. d5               (12)   01
//   clear slots                    B0 3F bits FF FF FF FF    (12)   01 (bits: 1 << slot)
//   switch host                    AD xl xh yl yh id r3 r2 r1 r0 (32)  none (id FF: by RF address)
//
// Example: switching to slot 2 at x 0x0102, y 0x0304 sends
//   BA AD 02 01 04 03 02 00 00 00 00 ... (zeros to 33 bytes).
// Polls of device info and matrix answer zeros while the mouse is not linked
// to this receiver; a poll is valid once one of its data bytes is not zero.
//
// ## Slots and the device matrix
//
// The mouse knows six hosts (slots 0-5), each by its receiver's RF address
// (FFFFFFFF: empty). The device matrix is six bytes, one per adjacent pair of
// hosts, left to right. Bits 7-6 are the orientation; with 10 or 11 bits 5-3
// are the right slot and 2-0 the left one, with 00 or 01 the other way round.
// 00, FF and bytes that name one slot twice carry no pair. Example: hosts 0, 1,
// 2 left to right -> 88 91 FF FF FF FF.

#include <cstdint>

namespace platform::receiver {

// USB IDs of the receiver.
inline constexpr std::uint16_t kVendorId = 0x2F1C;
inline constexpr std::uint16_t kProductId = 0x2030;

// Collections: usage page and usage.
inline constexpr std::uint16_t kMouseUsagePage = 0x0001;
inline constexpr std::uint16_t kMouseUsage = 0x0002;
inline constexpr std::uint16_t kConsumerUsagePage = 0x000C;
inline constexpr std::uint16_t kConsumerUsage = 0x0001;
inline constexpr std::uint16_t kSystemUsagePage = 0x0001;
inline constexpr std::uint16_t kSystemUsage = 0x0080;
inline constexpr std::uint16_t kCommandUsagePage = 0xFF00;
inline constexpr std::uint16_t kCommandUsage = 0x000E;
inline constexpr std::uint16_t kInterruptUsagePage = 0xFF01;
inline constexpr std::uint16_t kInterruptUsage = 0x0000;

// Report IDs.
inline constexpr std::uint8_t kConsumerReportId = 3;
inline constexpr std::uint8_t kSystemReportId = 4;
inline constexpr std::uint8_t kInterruptReportId = 9;
inline constexpr std::uint8_t kCommandReportId = 0xBA;

// Report lengths in bytes, the report ID included (the mouse report has none).
inline constexpr int kMouseReportLength = 7;
inline constexpr int kConsumerReportLength = 3;
inline constexpr int kSystemReportLength = 2;
inline constexpr int kInterruptReportLength = 8;
inline constexpr int kCommandReportLength = 33;

// First payload byte of each request.
inline constexpr std::uint8_t kCommandStartPairing = 0xA0;
inline constexpr std::uint8_t kCommandPairing = 0xA1; // followed by kPairingPoll or kPairingEnd
inline constexpr std::uint8_t kCommandStatusByte = 0xA7;
inline constexpr std::uint8_t kCommandRfAddress = 0xAC;
inline constexpr std::uint8_t kCommandSwitchHost = 0xAD;
inline constexpr std::uint8_t kCommandDeviceInfo = 0xAE;
inline constexpr std::uint8_t kCommandWriteMatrix = 0xB0;
inline constexpr std::uint8_t kCommandReadMatrix = 0xB1;

// Second payload byte.
inline constexpr std::uint8_t kPairingStart = 0x81; // after kCommandStartPairing
inline constexpr std::uint8_t kPairingPoll = 0x01;
inline constexpr std::uint8_t kPairingEnd = 0x84;
inline constexpr std::uint8_t kDataStart = 0x01; // device info and matrix: start, then polls
inline constexpr std::uint8_t kDataPoll = 0x00;
inline constexpr std::uint8_t kClearSlots = 0x3F; // after kCommandWriteMatrix: clear instead of write

// Payload bytes the program sends per request (the rest of the report is 0).
inline constexpr int kRequestLength = 12;
inline constexpr int kPairingRequestLength = 2;
inline constexpr int kStatusRequestLength = 4;
inline constexpr int kSwitchRequestLength = 32;

// Answer byte 0 of a request that was carried out.
inline constexpr std::uint8_t kAnswerDone = 0x01;
// Pairing modes (third byte of the start request); a poll answers the mode
// once paired.
inline constexpr std::uint8_t kPairingModeOne = 1;
inline constexpr std::uint8_t kPairingModeTwo = 2;

// Byte offsets of the device-info answer.
inline constexpr int kInfoModel = 1; // 4 bytes
inline constexpr int kInfoBattery = 5;
inline constexpr int kInfoCurrentSlot = 6;
inline constexpr int kInfoFirstRf = 7; // 4 bytes per slot, big endian, slot 0 first
// Byte offset of the matrix in the matrix answer.
inline constexpr int kMatrixAnswer = 1;

// Hosts the mouse knows, and the address of a slot that holds none.
inline constexpr int kSlotCount = 6;
inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFF;
// Switch-host ID that selects the host by the RF address in the request.
inline constexpr std::uint8_t kSwitchByRfAddress = 0xFF;
// Bytes of the device matrix: one per adjacent pair of the six hosts.
inline constexpr int kMatrixLength = 6;

} // namespace platform::receiver
