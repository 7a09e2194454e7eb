#pragma once

#include <QObject>

#include <atomic>

#include "platform/driverlink/driverlink.h"

// Runs on the receiver capture thread: waits on the semaphore that the filter
// releases once per captured value, reads each value from the filter and
// reports it.
class KDeviceHookUsbWork : public QObject
{
    Q_OBJECT

public:
    explicit KDeviceHookUsbWork(platform::DriverLink *link, QObject *parent = nullptr);

    void setDevice(platform::DriverHandle device);
    void setSemaphore(platform::DriverHandle semaphore);
    // Marks the worker running before its thread starts, so that a stop()
    // which comes before work() has begun is never overwritten by it.
    void arm();
    // Ends work(): clears running and wakes the wait once.
    void stop();
    bool running() const { return m_running; }

signals:
    void sigKeyDown(ulong key);

public slots:
    void work();

private:
    // Written by the main thread, read here after each wake-up; the release
    // in stop() orders the two.
    std::atomic<bool> m_running{false};
    std::atomic<platform::DriverHandle> m_device{platform::kInvalidDriverHandle};
    std::atomic<platform::DriverHandle> m_semaphore{platform::kInvalidDriverHandle};
    platform::DriverLink *m_link;
};
