#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class Input;
class InputDevices;

// Mouse buttons a capture back end may take away from the system, as bits
// (the same bits as the receiver filter's button mask). The left button and
// the wheels are never taken here.
namespace CaptureButton {
enum : quint32 {
    Right = 0x02,
    Middle = 0x04,
    Back = 0x08,    // first extra button
    Forward = 0x10, // second extra button
    All = Right | Middle | Back | Forward,
};
}

// One press or release of a capturable button as the display server saw it.
struct ButtonEvent
{
    quint32 button = 0;  // one CaptureButton bit
    bool press = true;
    // The source device's entry in the input-device list (InputDevices), by
    // its name; empty when the source is not in the list or not known.
    QString sourceName;
};

// Takes chosen mouse buttons away from the system before any window sees
// them, for every mouse, and asks for each press whether to keep it or let
// it through (the low-level mouse hook). The program's own synthesised
// events (Input::claimOwnEvent) pass without being asked.
//
// Lives on the thread that starts it, which must run an event loop; the
// decision callback runs there.
class ButtonHook
{
public:
    enum Verdict { Swallow, PassOn };
    using Decide = std::function<Verdict(const ButtonEvent &)>;

    virtual ~ButtonHook() = default;

    // Starts taking the buttons of setButtons(); false (and lastError())
    // when the session offers no way to do it.
    virtual bool start(Decide decide) = 0;
    // Presses the display server had already handed to the hook are still
    // decided (and answered) before stop() returns: none is left waiting.
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // CaptureButton bits; takes effect at once, also while running.
    virtual void setButtons(quint32 buttons) = 0;
    virtual QString lastError() const = 0;
};

// Reports every press and release of the capturable buttons of every mouse
// with its source device (raw input); never stops an event.
class RawButtons
{
public:
    using Report = std::function<void(const ButtonEvent &)>;

    virtual ~RawButtons() = default;
    // refreshDevices: read the input-device list again first.
    virtual bool start(Report report, bool refreshDevices) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual QString lastError() const = 0;
};

// Whether this session can take buttons away from the system (an X11
// session); otherwise why not, for the log.
bool buttonCaptureAvailable(QString *why = nullptr);

// X11 (XInput2): a synchronous passive grab of the chosen buttons on the root
// window; sources mapped to the input-device list by their device node, or
// by their X device name (a list entry "xi:NAME#...").
std::unique_ptr<ButtonHook> createX11ButtonHook(Input &input, InputDevices &devices,
                                                const QByteArray &display = QByteArray());
std::unique_ptr<RawButtons> createX11RawButtons(InputDevices &devices, const QByteArray &display = QByteArray());

// Where the session offers none: start() fails with the reason.
std::unique_ptr<ButtonHook> createUnavailableButtonHook(const QString &why);
std::unique_ptr<RawButtons> createUnavailableRawButtons(const QString &why);

// The session's backends: X11 when available, else the unavailable ones.
std::unique_ptr<ButtonHook> createLinuxButtonHook(Input &input, InputDevices &devices);
std::unique_ptr<RawButtons> createLinuxRawButtons(InputDevices &devices);

} // namespace platform
