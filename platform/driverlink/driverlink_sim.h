#pragma once

#include "platform/driverlink/driverlink.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>

#include "driver/core/vlusbcore.h"

namespace platform {

// The filter in the receiver's USB stack as the hardware sees it: the input
// transfers of the receiver's mouse and consumer-control collections pass
// through it before the system gets them. The device simulator (sim/) sends
// its receivers' reports through the one it is given.
class ReceiverFilter
{
public:
    virtual ~ReceiverFilter() = default;
    // One transfer from a receiver; returns it as the system gets it (what
    // the filter captured is cleared from it).
    virtual QByteArray deliverReport(const QByteArray &report) = 0;
};

// Simulated filter driver in the same process: the filter core behind the
// control requests, semaphores of its own, and the reports of the hardware
// model (or of a test). Same behaviour as the kernel driver, no waiting.
class SimDriverLink : public DriverLink, public ReceiverFilter
{
public:
    SimDriverLink();
    ~SimDriverLink() override;

    // --- scripting ----------------------------------------------------------
    // An absent driver fails every open with error 2 (file not found).
    void setDriverPresent(bool present);
    // The next `count` hook requests are refused with STATUS_NO_MEMORY
    // (-1: all of them).
    void refuseHooks(int count);
    // One report from the receiver; returns it as the system sees it.
    QByteArray deliverReport(const QByteArray &report) override;

    // --- inspection ---------------------------------------------------------
    bool hooked() const;
    quint32 buttonMask() const;
    quint32 mediaMask() const;
    int openDeviceCount() const;
    int openSemaphoreCount() const;
    // Control codes that reached the driver, in order.
    QList<quint32> requests() const;

    // --- DriverLink ---------------------------------------------------------
    DriverHandle openDevice(const QString &name, int *error = nullptr) override;
    bool deviceIoControl(DriverHandle device, quint32 code, const void *input, quint32 inputLength,
                         void *output, quint32 outputLength, quint32 *returned = nullptr,
                         quint32 *status = nullptr) override;
    DriverHandle createSemaphore(int initialCount, int maximumCount, int *error = nullptr) override;
    bool waitSemaphore(DriverHandle semaphore) override;
    bool releaseSemaphore(DriverHandle semaphore, int count) override;
    bool closeHandle(DriverHandle handle) override;

private:
    struct Semaphore;
    static unsigned long lockCore(void *context);
    static void unlockCore(void *context, unsigned long token);
    static vl_u32 referenceSemaphore(void *context, vl_u32 clientValue, void **semaphore);
    static void dereferenceSemaphore(void *context, void *semaphore);
    std::shared_ptr<Semaphore> semaphore(DriverHandle handle) const;

    mutable QMutex m_handlesLock;
    DriverHandle m_nextHandle = 100;
    QMap<DriverHandle, std::shared_ptr<Semaphore>> m_semaphores;
    QList<DriverHandle> m_devices;
    bool m_present = true;
    int m_refuseHooks = 0;
    QList<quint32> m_requests;

    mutable QMutex m_coreLock; // the driver's spin lock
    VlCoreState m_core;
    VlCoreOps m_ops;
};

} // namespace platform
