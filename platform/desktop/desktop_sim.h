#pragma once

#include "platform/desktop/desktop.h"

#include <QMutex>
#include <QStringList>

namespace platform {

// A simulated desktop: records every request; the test says which
// services the desktop has and whether the display takes gamma ramps.
class SimDesktop final : public Desktop
{
public:
    enum Service { Lock, Magnifier, Launcher, RunDialog, Notifications };

    SimDesktop();

    // Every service is present until the test removes it.
    void setAvailable(Service service, bool available);
    // The display refuses (or takes again) gamma ramps; a refused ramp
    // leaves the current one.
    void setGammaRefused(bool refused);
    // No pointer-speed query answers (as when the display is gone).
    void setPointerSpeedUnreadable(bool unreadable);
    // Requests in order: "lock", "magnifier", "launcher", "run dialog",
    // "notifications", "pointer speed 15", "gamma".
    QStringList takeRequests();
    // Number of ramps set (accepted or not).
    int gammaRequests();

    ActionResult lockSession() override;
    ActionResult toggleMagnifier() override;
    ActionResult showLauncher() override;
    ActionResult showRunDialog() override;
    ActionResult toggleNotifications() override;
    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int level) override;
    ActionResult setGammaRamp(const GammaRamp &ramp) override;
    std::optional<GammaRamp> gammaRamp() override;

private:
    ActionResult request(Service service, const QString &what);

    QMutex m_lock;
    bool m_available[5] = {true, true, true, true, true};
    bool m_gammaRefused = false;
    bool m_speedUnreadable = false;
    int m_speed = 10;
    GammaRamp m_ramp;
    int m_gammaRequests = 0;
    QStringList m_requests;
};

} // namespace platform
