#pragma once

#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/hid/hid.h"
#include "driver/linux/reportsource.h"

// Carries the input reports of the HID collections of one interface (here:
// of the device simulator) to the capture service as one report source, one
// report per packet, the way /dev/hidrawN delivers an interface's reports.
class HidReportPump
{
public:
    explicit HidReportPump(std::vector<platform::HidHandle> collections)
        : m_devices(std::move(collections))
    {
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        m_sourceFd = pair[0];
        m_feedFd = pair[1];
        for (const platform::HidHandle &device : m_devices) {
            m_threads.emplace_back([this, device] {
                quint8 buffer[256];
                for (;;) {
                    const int n = device->read(buffer, sizeof buffer);
                    if (n < 0)
                        return;
                    ::send(m_feedFd, buffer, size_t(n), MSG_NOSIGNAL);
                }
            });
        }
    }
    ~HidReportPump()
    {
        for (const platform::HidHandle &device : m_devices)
            device->cancelRead();
        for (std::thread &t : m_threads)
            t.join();
        ::close(m_feedFd);
        if (m_sourceFd >= 0)
            ::close(m_sourceFd);
    }
    // The service's end; call once.
    std::unique_ptr<ReportSource> takeSource(const std::string &name)
    {
        const int fd = m_sourceFd;
        m_sourceFd = -1;
        return std::make_unique<ReportSource>(fd, name);
    }

private:
    std::vector<platform::HidHandle> m_devices;
    int m_sourceFd = -1;
    int m_feedFd = -1;
    std::vector<std::thread> m_threads;
};
