#pragma once

#include "platform/actionresult.h"

#include <QString>
#include <QVector>

#include <memory>

namespace platform {

// Synthesised keyboard and mouse input.
//
// Events are written in the vocabulary the action executor uses: virtual-key
// presses and releases (the Windows virtual-key numbering, `vk` below) and
// mouse events made of `MouseFlag` bits with their data. A backend maps them
// to its device: XTest maps a virtual key to the keycode that produces the
// same symbol in the current keyboard layout (so Ctrl+C is Ctrl+C on any
// layout), the mouse flags to buttons 1/2/3/8/9, the wheel to buttons 4/5
// and the horizontal wheel to buttons 6/7.
//
// Every synthesised event is this program's own: other input code asks
// claimOwnEvent() whether an event it observed was sent here (what the
// extra-information marker kSynthesisedMarker stands for elsewhere). The
// display server cannot tell: all XTest clients share one source device.

// Marker of this program's synthesised events.
constexpr quint32 kSynthesisedMarker = 9591;

// Wheel data of one notch.
constexpr int kWheelDelta = 120;

namespace MouseFlag {
enum : quint32 {
    Move = 0x0001,
    LeftDown = 0x0002,
    LeftUp = 0x0004,
    RightDown = 0x0008,
    RightUp = 0x0010,
    MiddleDown = 0x0020,
    MiddleUp = 0x0040,
    XDown = 0x0080, // data: XButton1 and/or XButton2
    XUp = 0x0100,
    Wheel = 0x0800,  // data: +120 a notch away from the user (up)
    HWheel = 0x1000, // data: +120 a notch to the right
    Absolute = 0x8000, // with Move: dx, dy in 0..65535 over the screen
};
}

// Mouse data of XDown/XUp.
constexpr qint32 kXButton1 = 1; // back
constexpr qint32 kXButton2 = 2; // forward

// Virtual-key codes used by the program (Windows numbering).
namespace vk {
enum : quint16 {
    Back = 8,
    Tab = 9,
    Return = 13,
    Shift = 16,
    Control = 17,
    Menu = 18, // Alt
    Escape = 27,
    Space = 32,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Delete = 46,
    // '0'..'9' and 'A'..'Z' are their ASCII codes.
    LWin = 91,
    RWin = 92,
    Apps = 93, // the application-menu key
    F1 = 112,
    F4 = 115,
    F24 = 135,
    LShift = 160,
    RShift = 161,
    LControl = 162,
    RControl = 163,
    LMenu = 164,
    RMenu = 165,
    BrowserBack = 166,
    BrowserForward = 167,
    BrowserHome = 172,
    VolumeMute = 173,
    VolumeDown = 174,
    VolumeUp = 175,
    MediaNextTrack = 176,
    MediaPrevTrack = 177,
    MediaStop = 178,
    MediaPlayPause = 179,
    LaunchMail = 180,
    LaunchMediaSelect = 181,
    OemPlus = 187,
    OemComma = 188,
    OemMinus = 189,
    OemPeriod = 190,
};
}

// One synthesised event.
struct InputEvent
{
    enum Type { Key, Mouse };
    Type type = Key;
    quint16 virtualKey = 0; // Key
    bool keyUp = false;     // Key: release
    quint32 mouseFlags = 0; // Mouse: MouseFlag bits
    qint32 dx = 0;          // Mouse with Move
    qint32 dy = 0;
    qint32 mouseData = 0;   // Mouse: wheel delta or X buttons

    static InputEvent key(quint16 virtualKey, bool up)
    {
        InputEvent e;
        e.type = Key;
        e.virtualKey = virtualKey;
        e.keyUp = up;
        return e;
    }
    static InputEvent mouse(quint32 flags, qint32 data = 0, qint32 dx = 0, qint32 dy = 0)
    {
        InputEvent e;
        e.type = Mouse;
        e.mouseFlags = flags;
        e.mouseData = data;
        e.dx = dx;
        e.dy = dy;
        return e;
    }
    bool operator==(const InputEvent &o) const
    {
        return type == o.type && virtualKey == o.virtualKey && keyUp == o.keyUp && mouseFlags == o.mouseFlags
            && dx == o.dx && dy == o.dy && mouseData == o.mouseData;
    }
    bool operator!=(const InputEvent &o) const { return !(*this == o); }
    // "key 162 down", "mouse flags 0x6 data 0": for logs and test failures.
    QString toString() const;
};

// An input event as an observer of the display server saw it (XInput2 raw
// events): the X keycode or button number, press or release, and the source
// device when known.
struct ObservedInput
{
    enum Kind { Key, Button, Motion };
    Kind kind = Key;
    int detail = 0;        // X keycode (Key) or button number (Button); 0 for Motion
    bool press = true;     // false: release (ignored for Motion)
    int sourceDevice = -1; // XInput2 device id of the source, -1 when unknown
};

class Input
{
public:
    virtual ~Input() = default;

    // Synthesises the events in order and returns once the display server
    // has them. NotAvailable without a usable device (no X display, ...);
    // Failed when an event cannot be expressed (a virtual key with no key in
    // the current layout); events before it are sent.
    virtual ActionResult send(const QVector<InputEvent> &events) = 0;

    // Whether `seen` is one of this program's own events. Each sent event
    // answers true once (the first matching observation claims it), and only
    // for a short while after it was sent; an event from another source
    // device is never ours.
    virtual bool claimOwnEvent(const ObservedInput &seen) = 0;

    // What the backend drives ("XTest on :0", "uinput /dev/uinput"), for logs.
    virtual QString describe() const = 0;
};

// The backend in use is platform::input() (platform/services.h); the
// simulated backend is in input_sim.h.

// Linux: uinput where uinputPath is writable (the virtual device works under
// X11 and Wayland alike), else XTest on the X display.
std::unique_ptr<Input> createLinuxInput(const QString &uinputPath = QStringLiteral("/dev/uinput"));
// XTest on the given display (empty: $DISPLAY), opened on first use.
std::unique_ptr<Input> createXTestInput(const QByteArray &display = QByteArray());
// A uinput virtual device created on first use at uinputPath; keys follow
// the X keyboard layout when a display is there, else the US key positions.
std::unique_ptr<Input> createUinputInput(const QString &uinputPath = QStringLiteral("/dev/uinput"));
// Whether the uinput backend can be used (the device node is writable).
bool uinputUsable(const QString &uinputPath = QStringLiteral("/dev/uinput"));

} // namespace platform
