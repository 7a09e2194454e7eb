#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// A handle of the driver link: an open control device or a semaphore.
using DriverHandle = long long;
constexpr DriverHandle kInvalidDriverHandle = -1;

// The receiver filter's control device and the semaphore it signals, in the
// shape of the calls the capture back end makes on Windows (CreateFile,
// DeviceIoControl, CreateSemaphore, WaitForSingleObject, ReleaseSemaphore,
// CloseHandle). Control codes, statuses and captured values: vlusbioctl.h.
//
// Thread-safe: the capture worker reads while the main thread sets masks.
class DriverLink
{
public:
    virtual ~DriverLink() = default;

    // Opens the control device by its Windows name ("\\.\vlusbdriver") for
    // reading and writing. On failure kInvalidDriverHandle and *error (when
    // given) holds a system error code.
    virtual DriverHandle openDevice(const QString &name, int *error = nullptr) = 0;

    // One control request. True when the driver completed it with success;
    // otherwise *status (when given) holds its completion status, or 0 when
    // the request did not reach the driver. *returned: bytes of output.
    virtual bool deviceIoControl(DriverHandle device, quint32 code, const void *input, quint32 inputLength,
                                 void *output, quint32 outputLength, quint32 *returned = nullptr,
                                 quint32 *status = nullptr) = 0;

    // An unnamed counting semaphore; its handle is what IOCTL_WT_HOOK takes.
    virtual DriverHandle createSemaphore(int initialCount, int maximumCount, int *error = nullptr) = 0;
    // Waits without time-out; false when the handle is not a usable semaphore.
    virtual bool waitSemaphore(DriverHandle semaphore) = 0;
    virtual bool releaseSemaphore(DriverHandle semaphore, int count) = 0;

    virtual bool closeHandle(DriverHandle handle) = 0;
};

// The link chosen at start; the Linux one unless another was installed.
DriverLink &driverLink();
// Replaces the link in use (start-up and tests); the old one is deleted.
void setDriverLink(std::unique_ptr<DriverLink> link);

// Linux: the capture service vlusbdriverd over its per-user local socket in
// socketDir (see vlusbwire.h); semaphores are eventfds in semaphore mode,
// handed to the service with IOCTL_WT_HOOK.
std::unique_ptr<DriverLink> createLinuxDriverLink(const QString &socketDir = QString());

} // namespace platform

#include <QList>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>

#include "driver/core/vlusbcore.h"

namespace platform {

// Simulated filter driver in the same process: the filter core behind the
// control requests, semaphores of its own, and reports scripted by the test
// or the demo mode. Same behaviour as the kernel driver, no waiting.
class SimDriverLink : public DriverLink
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
    QByteArray deliverReport(const QByteArray &report);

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
