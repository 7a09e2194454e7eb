#pragma once

// Needs zb310a::capture_service (systemsink.h) beside zb310a::driver_testsupport.

#include <QByteArray>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "driver/linux/systemsink.h"

// What the rest of the system would see of the receiver, kept for the test.
// The capture service delivers on its own thread.
class RecordingSink : public SystemSink
{
public:
    void deliver(ReportKind, const uint8_t *report, size_t length) override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_reports << QByteArray(reinterpret_cast<const char *>(report), int(length));
        m_cv.notify_all();
    }
    // Waits (bounded) until n reports arrived; returns them.
    QList<QByteArray> waitFor(int n)
    {
        std::unique_lock<std::mutex> g(m_mutex);
        m_cv.wait_for(g, std::chrono::seconds(5), [&] { return m_reports.size() >= n; });
        return m_reports;
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_reports.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QList<QByteArray> m_reports;
};
