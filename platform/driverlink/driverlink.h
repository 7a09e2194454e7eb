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

// The link in use is platform::driverLink() (platform/services.h); the
// simulated link is in driverlink_sim.h.

// Linux: the capture service vlusbdriverd over its per-user local socket in
// socketDir (see vlusbwire.h); semaphores are eventfds in semaphore mode,
// handed to the service with IOCTL_WT_HOOK.
std::unique_ptr<DriverLink> createLinuxDriverLink(const QString &socketDir = QString());

} // namespace platform
