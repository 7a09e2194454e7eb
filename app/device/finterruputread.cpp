#include "app/device/finterruputread.h"

#include "app/device/kdeviceclock.h"
#include "app/device/devicelog.h"

#include <QDebug>

#include "platform/receiver/receiverprotocol.h"

#include <cstring>

using platform::receiver::kInterruptReportId;
using platform::receiver::kInterruptUsage;
using platform::receiver::kInterruptUsagePage;
using platform::receiver::kVendorId;

FInterruputRead::FInterruputRead(QObject *parent) : QThread(parent) {}

FInterruputRead::~FInterruputRead()
{
    stop();
    wait();
    delete device; // the thread has ended: no event loop would run a deferred deletion
}

void FInterruputRead::setProductId(quint16 id)
{
    productId = id;
}

void FInterruputRead::stop()
{
    m_stop = true;
    QMutexLocker locker(&m_handleLock);
    if (m_handle)
        m_handle->cancelRead();
}

void FInterruputRead::run()
{
    runReader();
    QMutexLocker locker(&m_handleLock);
    m_handle.reset();
    m_stop = false; // a stop request ends one run; the owner may start the next
}

void FInterruputRead::runReader()
{
    if (m_stop)
        return;
    if (device) {
        device->deleteLater();
        device = nullptr;
    }
    device = new KHID::KUSBDevice;
    bool ok = device->initDevice(kVendorId, productId, kInterruptUsage, kInterruptUsagePage, 0);
    for (int retry = 0; !ok && retry < kOpenRetries && !m_stop; ++retry) {
        devicePause(1000);
        ok = device->initDevice(kVendorId, productId, kInterruptUsage, kInterruptUsagePage, 0);
    }
    if (!ok) {
        qCDebug(lcDevice) << "interrputRead initDevice error";
        return;
    }
    const KHID::HANDLE handle = device->readHandle();
    if (!handle) {
        Q_EMIT postMsg(QStringLiteral("[error] devHandle == INVALID_HANDLE_VALUE"));
        return;
    }
    {
        QMutexLocker locker(&m_handleLock);
        m_handle = handle;
        if (m_stop)
            handle->cancelRead();
    }
    Q_EMIT postMsg(QStringLiteral("open device"));

    int failures = 0;
    quint8 buf[kReadSize];
    for (;;) {
        memset(buf, 0, sizeof buf);
        buf[0] = kInterruptReportId;
        const int n = handle->read(buf, kReadSize);
        if (m_stop)
            break;
        devicePause(100);
        if (n > 0) {
            const int x = buf[1] | buf[2] << 8;
            const int y = buf[3] | buf[4] << 8;
            Q_EMIT postMsg(QString());
            Q_EMIT sigData(x, y);
        } else {
            Q_EMIT postMsg(QStringLiteral("[error] readfile"));
            if (++failures >= kMaxReadFailures)
                break;
        }
    }
}
