#include "platform/hid/hid.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace platform {

namespace {
QMutex g_lock;
std::unique_ptr<HidBackend> g_backend;
} // namespace

HidBackend &hid()
{
    QMutexLocker locker(&g_lock);
    if (!g_backend) {
        g_backend = createLinuxHid();
        // Whichever thread asks first, notifications belong to the main thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            g_backend->moveToThread(app->thread());
    }
    return *g_backend;
}

void setHid(std::unique_ptr<HidBackend> backend)
{
    QMutexLocker locker(&g_lock);
    g_backend = std::move(backend);
}

} // namespace platform
