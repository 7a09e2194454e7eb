// VLDeviceDriverWatcher: ends the running ZB310ADriver beside it and starts
// it again, then exits. Started detached by ZB310ADriver when the user asks
// for a restart; reads no command line.
#include "watcher/driverwatcher.h"

#include <QCoreApplication>

#include <thread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto processes = platform::createLinuxProcesses();
    DriverWatcher watcher(*processes, [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
    return watcher.run(QCoreApplication::applicationDirPath());
}
