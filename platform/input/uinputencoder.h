#pragma once

#include "platform/input/input.h"
#include "platform/input/mouseactions.h"

#include <functional>
#include <vector>

namespace platform {

// One event of a Linux input device (struct input_event without its time,
// which the kernel sets).
struct DeviceEvent
{
    quint16 type;
    quint16 code;
    qint32 value;
    bool operator==(const DeviceEvent &o) const { return type == o.type && code == o.code && value == o.value; }
};

// An X-side view of a device event, for the sent-event log: what an
// observer of the display server will see (keycode = Linux code + 8,
// buttons 1/2/3/8/9, wheel notches as buttons 4/5/6/7).
using ObservedSink = std::function<void(ObservedInput::Kind kind, int detail, bool press)>;

// Turns synthesised events into the events of a uinput device: each key or
// button change and each motion or wheel step is its own frame, ended by
// SYN_REPORT, so a press and its release are never merged. Wheels send the
// notch count (REL_WHEEL/REL_HWHEEL) and the high-resolution delta
// (REL_*_HI_RES, 120 a notch) in one frame.
class UinputEncoder
{
public:
    // linuxKeyCode: the Linux key code of a virtual key (0: none).
    explicit UinputEncoder(std::function<int(quint16)> linuxKeyCode);

    // Appends the device events of e; false (nothing appended) when e has
    // no device form (a key missing from the layout, absolute motion).
    bool encode(const InputEvent &e, std::vector<DeviceEvent> *out, const ObservedSink &observed, QString *error);

    // The key codes and relative axes the device must announce.
    static std::vector<int> keyCodes();
    static std::vector<int> relativeAxes();

private:
    std::function<int(quint16)> m_linuxKeyCode;
    WheelAccumulator m_wheel;
    WheelAccumulator m_hwheel;
};

} // namespace platform
