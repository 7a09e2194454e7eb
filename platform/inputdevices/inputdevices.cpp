#include "platform/inputdevices/inputdevices.h"

#include <QMutex>

namespace platform {

namespace {
QMutex g_lock;
std::unique_ptr<InputDevices> g_backend;
} // namespace

InputDevices &inputDevices()
{
    QMutexLocker locker(&g_lock);
    if (!g_backend)
        g_backend = createLinuxInputDevices();
    return *g_backend;
}

void setInputDevices(std::unique_ptr<InputDevices> backend)
{
    QMutexLocker locker(&g_lock);
    g_backend = std::move(backend);
}

} // namespace platform
