#pragma once

#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "hid.h"
#include "reportsource.h"

// Carries the input reports of one HID collection (here: of the device
// simulator) to the capture service as a report source, one report per
// packet, the way /dev/hidrawN delivers them.
class HidReportPump
{
public:
    explicit HidReportPump(platform::HidHandle device)
        : m_device(std::move(device))
    {
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        m_sourceFd = pair[0];
        m_feedFd = pair[1];
        m_thread = std::thread([this] {
            quint8 buffer[256];
            for (;;) {
                const int n = m_device->read(buffer, sizeof buffer);
                if (n < 0)
                    return;
                ::send(m_feedFd, buffer, size_t(n), MSG_NOSIGNAL);
            }
        });
    }
    ~HidReportPump()
    {
        m_device->cancelRead();
        m_thread.join();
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
    platform::HidHandle m_device;
    int m_sourceFd = -1;
    int m_feedFd = -1;
    std::thread m_thread;
};
