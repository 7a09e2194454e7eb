#include "app/device/khidwatcher.h"

#include "platform/hid/hid.h"
#include "platform/services.h"
#include "app/device/devicelog.h"

#include <QDebug>

#include <cerrno>

namespace KHID {

KHIDWatcher::KHIDWatcher() : QWidget(nullptr)
{
    hide();
}

bool KHIDWatcher::registerNotification()
{
    if (m_registered)
        return true;
    platform::HidBackend &backend = platform::hid();
    if (!backend.startMonitor()) {
        qCDebug(lcDevice) << "error: RegisterDeviceNotification, code:" << errno;
        return false;
    }
    connect(&backend, &platform::HidBackend::deviceChanged, this, &KHIDWatcher::sigHIDDeviceChange);
    m_registered = true;
    return true;
}

} // namespace KHID
