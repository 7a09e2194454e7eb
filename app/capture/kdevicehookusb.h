#pragma once

#include <functional>

#include "platform/driverlink/driverlink.h"
#include "app/capture/khookbase.h"

class QThread;
class KDeviceHookUsbWork;

// Capture back end of the 2.4 GHz receiver: hands the filter driver a
// semaphore, sets what it takes away from the system, and reads each captured
// value on a worker thread of its own.
class KDeviceHookUSB : public KHookBase
{
    Q_OBJECT

public:
    // What the back end runs on; every member left empty takes the default
    // (the driver link in use, a real sleep, the system checks).
    struct Environment
    {
        platform::DriverLink *link = nullptr;
        std::function<void(int ms)> sleep;
        std::function<bool()> isWin7;
        std::function<bool()> is32BitCpu;
    };

    // 30 attempts 200 ms apart: about 6 s for the driver (or the capture
    // service) to come up after the program starts with the system.
    static constexpr int kHookAttempts = 30;
    static constexpr int kHookRetryMs = 200;
    // Maximum count of the semaphore: far more captures than can wait.
    static constexpr int kSemaphoreMaximum = 8000;

    explicit KDeviceHookUSB(QObject *parent = nullptr);
    explicit KDeviceHookUSB(const Environment &environment, QObject *parent = nullptr);
    ~KDeviceHookUSB() override;

    bool start() override;
    bool stop() override;
    bool setButtonMask(const quint32 &mask) override;
    bool setMediaMask(const quint32 &mask) override;

    bool isHooked() const { return m_hooked; }
    // The control device to open: the older driver on 32-bit Windows 7.
    QString driverDeviceName() const;

private:
    void stopHook();
    bool sendIOControlToDriver(quint32 code, const void *input, quint32 inputLength);

    bool m_hooked = false;
    platform::DriverHandle m_device = platform::kInvalidDriverHandle;
    platform::DriverHandle m_semaphore = platform::kInvalidDriverHandle;
    QThread *m_workThread = nullptr;
    KDeviceHookUsbWork *m_worker = nullptr;
    Environment m_env;
};
