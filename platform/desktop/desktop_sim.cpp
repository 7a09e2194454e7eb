#include "platform/desktop/desktop_sim.h"

namespace platform {

SimDesktop::SimDesktop()
{
    for (int i = 0; i < 256; ++i)
        m_ramp.red[size_t(i)] = m_ramp.green[size_t(i)] = m_ramp.blue[size_t(i)] = quint16(i * 256);
}

void SimDesktop::setAvailable(Service service, bool available)
{
    QMutexLocker lock(&m_lock);
    m_available[service] = available;
}

void SimDesktop::setGammaRefused(bool refused)
{
    QMutexLocker lock(&m_lock);
    m_gammaRefused = refused;
}

void SimDesktop::setPointerSpeedUnreadable(bool unreadable)
{
    QMutexLocker lock(&m_lock);
    m_speedUnreadable = unreadable;
}

QStringList SimDesktop::takeRequests()
{
    QMutexLocker lock(&m_lock);
    QStringList requests;
    requests.swap(m_requests);
    return requests;
}

int SimDesktop::gammaRequests()
{
    QMutexLocker lock(&m_lock);
    return m_gammaRequests;
}

ActionResult SimDesktop::request(Service service, const QString &what)
{
    QMutexLocker lock(&m_lock);
    if (!m_available[service])
        return ActionResult::notAvailable(QStringLiteral("the simulated desktop has no %1").arg(what));
    m_requests << what;
    return ActionResult::done();
}

ActionResult SimDesktop::lockSession() { return request(Lock, QStringLiteral("lock")); }
ActionResult SimDesktop::toggleMagnifier() { return request(Magnifier, QStringLiteral("magnifier")); }
ActionResult SimDesktop::showLauncher() { return request(Launcher, QStringLiteral("launcher")); }
ActionResult SimDesktop::showRunDialog() { return request(RunDialog, QStringLiteral("run dialog")); }
ActionResult SimDesktop::toggleNotifications() { return request(Notifications, QStringLiteral("notifications")); }

std::optional<int> SimDesktop::pointerSpeed()
{
    QMutexLocker lock(&m_lock);
    if (m_speedUnreadable)
        return std::nullopt;
    return m_speed;
}

bool SimDesktop::setPointerSpeed(int level)
{
    QMutexLocker lock(&m_lock);
    if (level < 1 || level > 20)
        return false;
    m_speed = level;
    m_requests << QStringLiteral("pointer speed %1").arg(level);
    return true;
}

ActionResult SimDesktop::setGammaRamp(const GammaRamp &ramp)
{
    QMutexLocker lock(&m_lock);
    ++m_gammaRequests;
    m_requests << QStringLiteral("gamma");
    if (m_gammaRefused)
        return ActionResult::failed(QStringLiteral("the simulated display refuses the ramp"));
    m_ramp = ramp;
    return ActionResult::done();
}

std::optional<GammaRamp> SimDesktop::gammaRamp()
{
    QMutexLocker lock(&m_lock);
    return m_ramp;
}

} // namespace platform
