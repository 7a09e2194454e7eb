#pragma once

#include "platform/actionresult.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace platform {

// The display's gamma ramp: red, green and blue tables of 256 entries.
struct GammaRamp
{
    std::array<quint16, 256> red{};
    std::array<quint16, 256> green{};
    std::array<quint16, 256> blue{};

    bool operator==(const GammaRamp &o) const { return red == o.red && green == o.green && blue == o.blue; }
    bool operator!=(const GammaRamp &o) const { return !(*this == o); }
};

// Session and display services of the desktop: session lock, the desktop's
// own launcher, run dialog, notification list and magnifier, the pointer
// speed, and the gamma ramp.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // Locks the session now.
    virtual ActionResult lockSession() = 0;
    // Starts (or toggles) the desktop's screen magnifier.
    virtual ActionResult toggleMagnifier() = 0;
    // Opens the desktop's application launcher (its start menu).
    virtual ActionResult showLauncher() = 0;
    // Opens the desktop's run-a-command dialog.
    virtual ActionResult showRunDialog() = 0;
    // Shows or hides the desktop's notification list.
    virtual ActionResult toggleNotifications() = 0;

    // Pointer speed on the scale 1 (slowest) to 20 (fastest), 10 being the
    // device's own speed; nothing when it cannot be read.
    virtual std::optional<int> pointerSpeed() = 0;
    // Sets it for this session (not kept after signing out); false for a
    // level outside 1..20 (nothing changes) or when the system refuses.
    virtual bool setPointerSpeed(int level) = 0;

    // Sets the ramp on every display output that takes one.
    virtual ActionResult setGammaRamp(const GammaRamp &ramp) = 0;
    // The ramp of the first output that has one.
    virtual std::optional<GammaRamp> gammaRamp() = 0;
};

// The backend in use is platform::desktop() (platform/services.h); the
// simulated backend is in desktop_sim.h.

// Linux: D-Bus session services (QtDBus), the display through Xlib on the
// given display (empty: $DISPLAY), programs found on PATH.
std::unique_ptr<Desktop> createLinuxDesktop(const QByteArray &display = QByteArray());

} // namespace platform
