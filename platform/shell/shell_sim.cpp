#include "platform/shell/shell_sim.h"

namespace platform {

SimShell::SimShell() = default;

QStringList SimShell::takeCalls()
{
    QMutexLocker lock(&m_lock);
    QStringList calls;
    calls.swap(m_calls);
    return calls;
}

QVector<SimShell::Started> SimShell::takeStarted()
{
    QMutexLocker lock(&m_lock);
    QVector<Started> started;
    started.swap(m_started);
    return started;
}

void SimShell::setOpenResult(const ActionResult &result)
{
    QMutexLocker lock(&m_lock);
    m_openResult = result;
}

void SimShell::setStartResult(bool started)
{
    QMutexLocker lock(&m_lock);
    m_startResult = started;
}

QString SimShell::autoRunExecutable(const QString &appName)
{
    QMutexLocker lock(&m_lock);
    return m_autoRun.value(appName);
}

ActionResult SimShell::openPath(const QString &path)
{
    QMutexLocker lock(&m_lock);
    m_calls << QStringLiteral("open ") + path;
    if (path.isEmpty())
        return ActionResult::failed(QStringLiteral("no path to open"));
    return m_openResult;
}

ActionResult SimShell::playSound(const QString &path)
{
    QMutexLocker lock(&m_lock);
    m_calls << QStringLiteral("play ") + path;
    if (path.isEmpty())
        return ActionResult::failed(QStringLiteral("no such sound file: "));
    return m_openResult;
}

bool SimShell::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QMutexLocker lock(&m_lock);
    m_calls << QStringLiteral("start ") + program;
    m_started << Started{program, arguments, workingDirectory};
    return m_startResult;
}

bool SimShell::isAutoRun(const QString &appName)
{
    QMutexLocker lock(&m_lock);
    return !m_autoRun.value(appName).isEmpty();
}

bool SimShell::setAutoRun(const QString &appName, const QString &executable, bool enabled)
{
    QMutexLocker lock(&m_lock);
    if (enabled)
        m_autoRun.insert(appName, executable);
    else
        m_autoRun.remove(appName);
    return true;
}

} // namespace platform
