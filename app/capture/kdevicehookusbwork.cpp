#include "app/capture/kdevicehookusbwork.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QThread>

#include "driver/core/vlusbioctl.h"
#include "app/capture/capturelog.h"

KDeviceHookUsbWork::KDeviceHookUsbWork(platform::DriverLink *link, QObject *parent)
    : QObject(parent), m_link(link)
{
}

void KDeviceHookUsbWork::setDevice(platform::DriverHandle device)
{
    m_device = device;
}

void KDeviceHookUsbWork::setSemaphore(platform::DriverHandle semaphore)
{
    m_semaphore = semaphore;
}

void KDeviceHookUsbWork::arm()
{
    m_running = true;
}

void KDeviceHookUsbWork::stop()
{
    m_running = false;
    m_link->releaseSemaphore(m_semaphore, 1);
}

void KDeviceHookUsbWork::work()
{
    const platform::DriverHandle semaphore = m_semaphore;
    const platform::DriverHandle device = m_device;
    if (semaphore == platform::kInvalidDriverHandle || device == platform::kInvalidDriverHandle) {
        qCDebug(lcCapture) << "[Error] Start Hook Worker Fail, Not Init!" << QThread::currentThreadId();
        return;
    }
    for (;;) {
        if (!m_link->waitSemaphore(semaphore)) {
            // Only a closed semaphore fails; nothing would wake this loop again.
            qCWarning(lcCapture) << "capture semaphore unusable; the worker ends";
            return;
        }
        const quint32 input = 0;
        quint32 value = 0;
        quint32 returned = 0;
        if (m_link->deviceIoControl(device, IOCTL_WT_READ, &input, sizeof input, &value, sizeof value, &returned) &&
            returned == sizeof value) {
            qCDebug(lcCapture).nospace() << "[INFO] KDeviceHookUsbWork receive data: " << value;
            // The read that follows stop() is woken by stop(), not by a
            // capture: its slot holds an old value, which must not become a
            // key press once the back end is started again.
            if (m_running)
                emit sigKeyDown(ulong(value));
        } else {
            qCDebug(lcCapture) << "[Error] DeviceIoControl IOCTL_WT_READ";
        }
        if (!m_running) {
            qCDebug(lcCapture) << "[INFO] KDeviceHookUsbWork work thread exit!";
            return;
        }
    }
}
