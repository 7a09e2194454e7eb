#include "app/shell/driverrestart.h"

#include "app/shell/shelllog.h"
#include "platform/processes/processes.h"

#include <QDir>
#include <QFileInfo>

namespace DriverRestart {

const QString kWatcherProgram = QStringLiteral("VLDeviceDriverWatcher");

bool startWatcher(platform::Processes &processes, const QString &programFolder)
{
    const QString watcher = QDir(programFolder).filePath(kWatcherProgram);
    const QFileInfo info(watcher);
    if (!info.isFile() || !info.isExecutable()) {
        qCWarning(lcShell).noquote() << "[Error] restart: no watcher program at" << watcher;
        return false;
    }
    // No elevation is needed to end and start one's own program.
    qint64 pid = 0;
    if (!processes.startDetached(watcher, {}, programFolder, QProcessEnvironment::systemEnvironment(), &pid)) {
        qCWarning(lcShell).noquote() << "[Error] restart: cannot start" << watcher;
        return false;
    }
    qCInfo(lcShell).noquote() << "[Info] restart: driver watcher started, pid" << pid;
    return true;
}

} // namespace DriverRestart
