#include "hid.h"

#include <QMutex>

namespace platform {

namespace {
QMutex g_lock;
std::unique_ptr<HidBackend> g_backend;
} // namespace

HidBackend &hid()
{
    QMutexLocker locker(&g_lock);
    if (!g_backend)
        g_backend = createLinuxHid();
    return *g_backend;
}

void setHid(std::unique_ptr<HidBackend> backend)
{
    QMutexLocker locker(&g_lock);
    g_backend = std::move(backend);
}

} // namespace platform
