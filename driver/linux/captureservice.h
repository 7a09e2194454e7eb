#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/linux/reportsource.h"
#include "driver/linux/systemsink.h"
#include "driver/core/vlusbcore.h"

// The receiver filter as a user-space service: reads the receiver's reports,
// runs them through the filter core, hands what is left to the system sink,
// and answers the six control requests on a local socket (vlusbwire.h) for
// the one user it serves.
class CaptureService
{
public:
    using LogFunction = std::function<void(const std::string &)>;

    explicit CaptureService(uid_t servedUid);
    ~CaptureService();
    CaptureService(const CaptureService &) = delete;
    CaptureService &operator=(const CaptureService &) = delete;

    void setLog(LogFunction log) { m_log = std::move(log); }
    // Creates the control socket at path, reachable by the served user only.
    bool listen(const std::string &path, std::string *error);
    void addSource(std::unique_ptr<ReportSource> source);
    // Without a sink the filtered reports go nowhere (the system then sees
    // the receiver's own, unfiltered events).
    void setSystemSink(std::unique_ptr<SystemSink> sink) { m_sink = std::move(sink); }
    void setGrabber(std::unique_ptr<InputGrabber> grabber) { m_grabber = std::move(grabber); }
    InputGrabber *grabber() const { return m_grabber.get(); }
    bool hasSource(const std::string &name) const;
    // Called on the service's thread at most every periodMs (for example to
    // pick up a receiver plugged in later).
    void setRescan(std::function<void()> rescan, int periodMs)
    {
        m_rescan = std::move(rescan);
        m_rescanPeriodMs = periodMs;
    }

    // Serves until stop(); false if the service could not run at all.
    bool run();
    // From any thread or a signal handler.
    void stop();

    bool hooked() const;
    size_t sourceCount() const { return m_sources.size(); }

private:
    struct Client
    {
        int fd;
        pid_t pid;
    };
    struct Semaphore
    {
        int fd;
        bool lossLogged; // a lost signal was logged for this hook
    };

    void log(const std::string &line) const;
    void acceptClient();
    bool serveRequest(Client &client); // false: drop the connection
    void dropClient(size_t index);
    void readReports(size_t sourceIndex);

    static unsigned long lockState(void *context);
    static void unlockState(void *context, unsigned long token);
    static vl_u32 referenceSemaphore(void *context, vl_u32 clientValue, void **semaphore);
    static void dereferenceSemaphore(void *context, void *semaphore);

    const uid_t m_servedUid;
    LogFunction m_log;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::string m_socketPath;
    std::vector<Client> m_clients;
    std::vector<std::unique_ptr<ReportSource>> m_sources;
    std::unique_ptr<SystemSink> m_sink;
    std::unique_ptr<InputGrabber> m_grabber;
    std::function<void()> m_rescan;
    int m_rescanPeriodMs = -1;

    mutable std::mutex m_lock; // guards m_core
    VlCoreState m_core;
    VlCoreOps m_ops;
    int m_pendingSemaphoreFd = -1; // received with the request being served
    int m_hookOwnerFd = -1;        // connection whose semaphore is held
};
