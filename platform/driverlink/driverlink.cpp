#include "platform/driverlink/driverlink.h"

#include <QMutex>

namespace platform {

namespace {
QMutex g_lock;
std::unique_ptr<DriverLink> g_link;
} // namespace

DriverLink &driverLink()
{
    QMutexLocker locker(&g_lock);
    if (!g_link)
        g_link = createLinuxDriverLink();
    return *g_link;
}

void setDriverLink(std::unique_ptr<DriverLink> link)
{
    QMutexLocker locker(&g_lock);
    g_link = std::move(link);
}

} // namespace platform
