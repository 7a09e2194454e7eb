#include "driver/linux/captureservice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "driver/linux/vlusbwire.h"

namespace {

// One program instance per user; a few spare connections cover a restart
// overlapping with the old copy's exit.
constexpr size_t kMaxClients = 8;
// Large enough for any HID report (the kernel's HID buffer size).
constexpr size_t kMaxReportSize = 4096;

uint32_t getU32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putU32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Adds count to a client's eventfd without ever waiting for the client. The
// descriptor shares its file status flags with the client's own, so the
// client could clear O_NONBLOCK again at any time: it is set before every
// write, and nothing is written unless the counter has room. False when the
// signal is lost (the values it announces stay in the ring).
bool signalEventFd(int fd, uint64_t count)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0))
        return false;
    pollfd room{fd, POLLOUT, 0};
    if (::poll(&room, 1, 0) != 1 || !(room.revents & POLLOUT))
        return false;
    return ::write(fd, &count, sizeof count) == ssize_t(sizeof count);
}

bool isEventFd(int fd)
{
    char link[64];
    char target[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strcmp(target, "anon_inode:[eventfd]") == 0;
}

} // namespace

CaptureService::CaptureService(uid_t servedUid)
    : m_servedUid(servedUid)
{
    vlcore_init(&m_core);
    m_ops = VlCoreOps{this, lockState, unlockState, referenceSemaphore, dereferenceSemaphore};
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CaptureService::~CaptureService()
{
    vlcore_unhook(&m_core, &m_ops);
    while (!m_clients.empty())
        dropClient(m_clients.size() - 1);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_socketPath.c_str());
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CaptureService::log(const std::string &line) const
{
    if (m_log)
        m_log(line);
}

bool CaptureService::listen(const std::string &path, std::string *error)
{
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *error = path + ": socket path too long";
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());

    // A stale socket of an earlier run is replaced; anything else is not ours.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + ": exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const mode_t oldMask = ::umask(0177); // born 0600: no window for others
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::umask(oldMask);
    if (bound != 0 || ::listen(fd, 4) != 0) {
        *error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::geteuid() == 0 && m_servedUid != 0 && ::chown(path.c_str(), m_servedUid, gid_t(-1)) != 0) {
        *error = path + ": cannot hand the socket to the served user: " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    log("listening on " + path + " for uid " + std::to_string(m_servedUid));
    return true;
}

void CaptureService::addSource(std::unique_ptr<ReportSource> source)
{
    log("reading reports from " + source->name());
    m_sources.push_back(std::move(source));
}

bool CaptureService::hasSource(const std::string &name) const
{
    for (const auto &s : m_sources) {
        if (s->name() == name)
            return true;
    }
    return false;
}

bool CaptureService::hooked() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_core.semaphore != nullptr;
}

void CaptureService::stop()
{
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

bool CaptureService::run()
{
    if (m_listenFd < 0 || m_wakeFd < 0)
        return false;
    auto lastRescan = std::chrono::steady_clock::now();
    for (;;) {
        if (m_rescan) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastRescan >= std::chrono::milliseconds(m_rescanPeriodMs)) {
                lastRescan = now;
                m_rescan();
            }
        }
        // Order: wake, listener, clients, sources, grabbed nodes.
        std::vector<pollfd> fds;
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        for (const Client &c : m_clients)
            fds.push_back({c.fd, POLLIN, 0});
        for (const auto &s : m_sources)
            fds.push_back({s->fd(), POLLIN, 0});
        const std::vector<int> grabbedFds = m_grabber ? m_grabber->fds() : std::vector<int>();
        const int grabbed = int(grabbedFds.size());
        for (int fd : grabbedFds)
            fds.push_back({fd, POLLIN, 0});

        if (::poll(fds.data(), fds.size(), m_rescan ? m_rescanPeriodMs : -1) < 0) {
            if (errno == EINTR)
                continue;
            log(std::string("poll: ") + std::strerror(errno));
            return false;
        }
        if (fds[0].revents) {
            uint64_t v;
            (void)!::read(m_wakeFd, &v, sizeof v);
            return true;
        }
        size_t at = 2;
        const size_t clientCount = m_clients.size();
        const size_t sourceCount = m_sources.size();
        // Walk back to front so that dropping an entry keeps earlier indices.
        for (size_t i = sourceCount; i-- > 0;) {
            if (fds[at + clientCount + i].revents)
                readReports(i);
        }
        for (int i = 0; i < grabbed; ++i) {
            if (fds[at + clientCount + sourceCount + size_t(i)].revents)
                if (!m_grabber->drain(fds[at + clientCount + sourceCount + size_t(i)].fd))
                    log("a grabbed event node went away");
        }
        for (size_t i = clientCount; i-- > 0;) {
            if (fds[at + i].revents && !serveRequest(m_clients[i]))
                dropClient(i);
        }
        if (fds[1].revents)
            acceptClient();
    }
}

void CaptureService::acceptClient()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    ucred cred;
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        log("refused a connection: no peer credentials");
        ::close(fd);
        return;
    }
    if (cred.uid != m_servedUid) {
        log("refused a connection of uid " + std::to_string(cred.uid) + " (serving uid " +
            std::to_string(m_servedUid) + ")");
        ::close(fd);
        return;
    }
    if (m_clients.size() >= kMaxClients) {
        log("refused a connection: too many open");
        ::close(fd);
        return;
    }
    m_clients.push_back({fd, cred.pid});
    log("connection of pid " + std::to_string(cred.pid));
}

void CaptureService::dropClient(size_t index)
{
    const int fd = m_clients[index].fd;
    if (fd == m_hookOwnerFd) {
        // Nobody would read what is captured any more: give the buttons back.
        vlcore_unhook(&m_core, &m_ops);
        m_hookOwnerFd = -1;
        log("hooking connection closed: unhooked");
    }
    ::close(fd);
    m_clients.erase(m_clients.begin() + long(index));
}

bool CaptureService::serveRequest(Client &client)
{
    uint8_t packet[VL_WIRE_HEADER_SIZE + VL_WIRE_MAX_DATA];
    union {
        cmsghdr align;
        char buffer[CMSG_SPACE(sizeof(int))];
    } control;
    iovec iov{packet, sizeof packet};
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.buffer;
    msg.msg_controllen = sizeof control.buffer;

    const ssize_t n = ::recvmsg(client.fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;

    int receivedFd = -1;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            int fds[4] = {-1, -1, -1, -1};
            std::memcpy(fds, CMSG_DATA(c), std::min<size_t>(count, 4) * sizeof(int));
            for (size_t i = 0; i < std::min<size_t>(count, 4); ++i) {
                if (receivedFd < 0)
                    receivedFd = fds[i];
                else
                    ::close(fds[i]);
            }
        }
    }
    auto dropFd = [&] {
        if (receivedFd >= 0)
            ::close(receivedFd);
    };
    if (n <= 0) { // closed or failed
        dropFd();
        return false;
    }
    if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || size_t(n) < VL_WIRE_HEADER_SIZE) {
        log("malformed request from pid " + std::to_string(client.pid) + ": connection closed");
        dropFd();
        return false;
    }
    const uint32_t code = getU32(packet);
    const uint32_t inputLength = getU32(packet + 4);
    const uint32_t outputLength = getU32(packet + 8);
    if (inputLength != size_t(n) - VL_WIRE_HEADER_SIZE || outputLength > VL_WIRE_MAX_DATA) {
        log("malformed request from pid " + std::to_string(client.pid) + ": connection closed");
        dropFd();
        return false;
    }

    uint8_t reply[VL_WIRE_REPLY_HEADER_SIZE + VL_WIRE_MAX_DATA];
    uint8_t input[VL_WIRE_MAX_DATA];
    std::memcpy(input, packet + VL_WIRE_HEADER_SIZE, inputLength);
    vl_u32 information = 0;

    m_pendingSemaphoreFd = code == IOCTL_WT_HOOK ? receivedFd : -1;
    if (code != IOCTL_WT_HOOK)
        dropFd();
    const vl_u32 status = vlcore_control(&m_core, &m_ops, code, inputLength ? input : nullptr,
                                         inputLength, outputLength ? reply + VL_WIRE_REPLY_HEADER_SIZE : nullptr,
                                         outputLength, &information);
    if (m_pendingSemaphoreFd >= 0) // not taken: refused
        ::close(m_pendingSemaphoreFd);
    m_pendingSemaphoreFd = -1;

    if (code == IOCTL_WT_HOOK && status == VL_STATUS_SUCCESS) {
        m_hookOwnerFd = client.fd;
        log("hooked by pid " + std::to_string(client.pid));
    } else if (code == IOCTL_WT_UNHOOK && m_hookOwnerFd >= 0) {
        m_hookOwnerFd = -1;
        log("unhooked by pid " + std::to_string(client.pid));
    }

    putU32(reply, status);
    putU32(reply + 4, information);
    const size_t replyLength = VL_WIRE_REPLY_HEADER_SIZE + information;
    return ::send(client.fd, reply, replyLength, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(replyLength);
}

void CaptureService::readReports(size_t sourceIndex)
{
    ReportSource &source = *m_sources[sourceIndex];
    uint8_t report[kMaxReportSize];
    // Bounded: a source that never runs dry must not starve the socket.
    for (int i = 0; i < 64; ++i) {
        const long n = source.readReport(report, sizeof report);
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            log(source.name() + ": " + (n == 0 ? std::string("closed") : std::strerror(errno)) +
                "; no longer read");
            m_sources.erase(m_sources.begin() + long(sourceIndex));
            return;
        }
        const ReportKind kind = source.layout().kindOf(report, size_t(n));
        if (kind == ReportKind::Mouse || kind == ReportKind::Consumer) {
            std::lock_guard<std::mutex> guard(m_lock);
            const vl_u32 count = vlcore_filter_report(&m_core, report, vl_u32(n));
            if (count > 0 && m_core.semaphore) {
                auto *semaphore = static_cast<Semaphore *>(m_core.semaphore);
                // A full counter (2^64-2 waiting values) loses the signal, as
                // a semaphore at its maximum does; the values stay in the ring.
                if (!signalEventFd(semaphore->fd, count) && !semaphore->lossLogged) {
                    semaphore->lossLogged = true;
                    log("the client's eventfd takes no more signals: captures stay in the ring unsignalled "
                        "(logged once per hook)");
                }
            }
        }
        if (m_sink)
            m_sink->deliver(kind, report, size_t(n));
    }
}

unsigned long CaptureService::lockState(void *context)
{
    static_cast<CaptureService *>(context)->m_lock.lock();
    return 0;
}

void CaptureService::unlockState(void *context, unsigned long)
{
    static_cast<CaptureService *>(context)->m_lock.unlock();
}

vl_u32 CaptureService::referenceSemaphore(void *context, vl_u32, void **semaphore)
{
    auto *self = static_cast<CaptureService *>(context);
    const int fd = self->m_pendingSemaphoreFd;
    if (fd < 0 || !isEventFd(fd)) {
        self->log("hook refused: no eventfd came with the request");
        return VL_STATUS_NO_MEMORY;
    }
    // The service must never wait on a client's counter.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        self->log(std::string("hook refused: the eventfd cannot be made non-blocking: ") + std::strerror(errno));
        return VL_STATUS_NO_MEMORY;
    }
    self->m_pendingSemaphoreFd = -1;
    *semaphore = new Semaphore{fd, false};
    return VL_STATUS_SUCCESS;
}

void CaptureService::dereferenceSemaphore(void *, void *semaphore)
{
    auto *s = static_cast<Semaphore *>(semaphore);
    ::close(s->fd);
    delete s;
}
