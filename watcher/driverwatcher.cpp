#include "watcher/driverwatcher.h"

#include "watcher/watcherlog.h"

#include <QDir>

#include <optional>

const QString DriverWatcher::kDriverName = QStringLiteral("ZB310ADriver");

DriverWatcher::DriverWatcher(platform::Processes &processes, Sleep sleep)
    : DriverWatcher(processes, std::move(sleep), Timing())
{
}

DriverWatcher::DriverWatcher(platform::Processes &processes, Sleep sleep, Timing timing)
    : m_processes(processes), m_sleep(std::move(sleep)), m_timing(timing)
{
}

int DriverWatcher::run(const QString &folder)
{
    const QString driverPath = QDir(folder).filePath(kDriverName);
    qCInfo(lcWatcher).noquote() << "[Info] driverPath:" << driverPath;

    // Give the copy that started us time to finish what it was doing.
    m_sleep(m_timing.firstPause);

    const auto lookUp = [&] {
        const platform::Processes::Lookup lookup = m_processes.findByExecutable(driverPath, m_timing.lookupCeiling);
        if (!lookup.complete)
            qCWarning(lcWatcher).noquote() << "[Warning] the process look-up did not finish in"
                                           << m_timing.lookupCeiling.count() << "ms;" << lookup.pids.size()
                                           << "copies found until then";
        return lookup.pids;
    };

    std::optional<platform::Processes::Launch> launch;
    for (int attempt = 0; attempt < m_timing.attempts; ++attempt) {
        const QList<qint64> running = lookUp();
        if (running.isEmpty())
            break;
        qCInfo(lcWatcher).noquote() << "[Info] close driver : " + kDriverName;
        for (qint64 pid : running) {
            if (!launch)
                launch = m_processes.launchOf(pid, driverPath);
            end(pid, driverPath);
        }
    }

    m_sleep(m_timing.startPause);

    const QList<qint64> survivors = lookUp();
    if (!survivors.isEmpty()) {
        // A second copy would only hand over to the survivor and leave.
        qCWarning(lcWatcher).noquote() << "[Warning]" << kDriverName << "is still running (pid"
                                       << survivors.first() << "); not starting another copy";
        return 0;
    }

    const QStringList arguments = launch ? launch->arguments : QStringList();
    const QProcessEnvironment environment = launch ? launch->environment : QProcessEnvironment::systemEnvironment();
    qint64 pid = 0;
    if (m_processes.startDetached(driverPath, arguments, folder, environment, &pid))
        qCInfo(lcWatcher).noquote() << "[Info] driver started, pid" << pid;
    else
        qCWarning(lcWatcher).noquote() << "[Error] cannot start" << driverPath;
    return 0;
}

void DriverWatcher::end(qint64 pid, const QString &path)
{
    using Signal = platform::Processes::Signal;
    if (!m_processes.sendSignal(pid, path, Signal::Terminate))
        return; // gone already, or no longer the driver
    if (m_processes.waitForExit(pid, path, m_timing.terminateWait))
        return;
    qCWarning(lcWatcher).noquote() << "[Warning] driver pid" << pid << "did not end within"
                                   << m_timing.terminateWait.count() << "ms of SIGTERM; killing it";
    if (m_processes.sendSignal(pid, path, Signal::Kill))
        m_processes.waitForExit(pid, path, m_timing.killWait);
}
