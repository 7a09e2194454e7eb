#include "sim/simhidserver.h"

#include "sim/simhidwire.h"

#include <QDebug>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace sim {

using namespace hidwire;

struct SimHidServer::Connection
{
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
    std::mutex handleLock;
    platform::HidHandle handle; // after a successful open
    bool monitor = false;       // receives change frames; guarded by the server's lock
    std::mutex sendLock;        // change frames and replies do not interleave
};

namespace {

bool fillAddress(const QString &path, sockaddr_un *address)
{
    const QByteArray bytes = path.toLocal8Bit();
    if (bytes.size() >= int(sizeof address->sun_path))
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool someoneListens(const sockaddr_un &address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool live = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return live;
}

} // namespace

SimHidServer::SimHidServer(platform::HidBackend *backend) : m_backend(backend) {}

SimHidServer::~SimHidServer()
{
    QObject::disconnect(m_changes);
    if (m_acceptThread.joinable()) {
        const quint64 one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
        m_acceptThread.join();
    }
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        connections.swap(m_connections);
    }
    // End every connection: a blocked read returns, a blocked receive too.
    for (const auto &c : connections) {
        {
            std::lock_guard<std::mutex> guard(c->handleLock);
            if (c->handle)
                c->handle->cancelRead();
        }
        ::shutdown(c->fd, SHUT_RDWR);
    }
    for (const auto &c : connections) {
        c->thread.join();
        ::close(c->fd);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_path.toLocal8Bit().constData());
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool SimHidServer::listen(const QString &name, QString *error)
{
    m_path = socketPath(name);
    sockaddr_un address;
    if (!fillAddress(m_path, &address)) {
        *error = m_path + QStringLiteral(": path too long for a socket");
        return false;
    }
    struct stat st;
    if (::lstat(address.sun_path, &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
            *error = m_path + QStringLiteral(" exists and is not a socket of this user");
            return false;
        }
        if (someoneListens(address)) {
            *error = m_path + QStringLiteral(": another simulator serves this name");
            return false;
        }
        ::unlink(address.sun_path);
    }
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bound with no permissions for others from the start.
    const mode_t oldMask = ::umask(0177);
    const bool bound = m_listenFd >= 0 && ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(m_listenFd, 16) != 0) {
        *error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_changes = QObject::connect(m_backend, &platform::HidBackend::deviceChanged, m_backend,
                                 [this](bool arrived, const QString &path) { onDeviceChanged(arrived, path); },
                                 Qt::DirectConnection);
    m_monitoring = m_backend->startMonitor();
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void SimHidServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ucred peer;
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        // Finished connections go; a full house turns the newcomer away.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->done) {
                (*it)->thread.join();
                ::close((*it)->fd);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        if (int(m_connections.size()) >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        m_connections.push_back(connection);
        connection->thread = std::thread([this, connection] { serve(connection); });
    }
}

void SimHidServer::serve(const std::shared_ptr<Connection> &c)
{
    QByteArray request;
    auto reply = [&c](const QByteArray &payload) {
        std::lock_guard<std::mutex> guard(c->sendLock);
        return sendFrame(c->fd, payload);
    };
    while (receiveFrame(c->fd, &request, kMaxRequest) && !request.isEmpty()) {
        QDataStream in(request);
        writer(in);
        quint8 op = 0;
        in >> op;
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        writer(out);
        platform::HidHandle handle;
        {
            std::lock_guard<std::mutex> guard(c->handleLock);
            handle = c->handle;
        }
        if (op == Enumerate && !handle) {
            QVector<QPair<platform::HidCollection, platform::HidDescribeFailure>> all;
            m_backend->enumerate([&all](const platform::HidCollection &collection, platform::HidDescribeFailure f) {
                all.append({collection, f});
                return true;
            });
            out << quint32(all.size());
            for (const auto &entry : all) {
                out << quint8(entry.second);
                writeCollection(out, entry.first);
            }
        } else if (op == Open && !handle) {
            QString path;
            quint8 access = 0;
            in >> path >> access;
            if (in.status() != QDataStream::Ok || access > quint8(platform::HidAccess::ReadWrite))
                break;
            int error = 0;
            platform::HidHandle opened = m_backend->open(path, platform::HidAccess(access), &error);
            if (opened) {
                std::lock_guard<std::mutex> guard(c->handleLock);
                c->handle = opened;
                error = 0;
            } else if (error == 0) {
                error = ENOENT;
            }
            out << qint32(error);
        } else if (op == GetInput && handle) {
            QByteArray report;
            in >> report;
            if (in.status() != QDataStream::Ok || report.isEmpty() || report.size() > kMaxReport)
                break;
            const bool ok = handle->getInputReport(reinterpret_cast<quint8 *>(report.data()), report.size());
            out << quint8(ok) << (ok ? report : QByteArray());
        } else if (op == SetOutput && handle) {
            QByteArray report;
            in >> report;
            if (in.status() != QDataStream::Ok || report.isEmpty() || report.size() > kMaxReport)
                break;
            out << quint8(handle->setOutputReport(reinterpret_cast<const quint8 *>(report.constData()), report.size()));
        } else if (op == Read && handle) {
            qint32 capacity = 0;
            in >> capacity;
            if (in.status() != QDataStream::Ok || capacity <= 0 || capacity > kMaxReport)
                break;
            QByteArray report(capacity, '\0');
            // A client that hangs up while the read waits ends it.
            std::atomic<bool> reading{true};
            std::thread hangup([&] {
                while (reading) {
                    pollfd p = {c->fd, POLLRDHUP, 0};
                    if (::poll(&p, 1, 200) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                        handle->cancelRead();
                        return;
                    }
                }
            });
            const int n = handle->read(reinterpret_cast<quint8 *>(report.data()), capacity);
            reading = false;
            hangup.join();
            out << qint32(n) << (n > 0 ? report.left(n) : QByteArray());
        } else if (op == Monitor && !handle) {
            out << quint8(m_monitoring);
            {
                // Before the answer: a change right after it reaches the client.
                std::lock_guard<std::mutex> guard(m_lock);
                c->monitor = true;
            }
            if (!reply(answer))
                break;
            // Nothing more is read from a monitor connection: wait for its end.
            char byte;
            while (::recv(c->fd, &byte, 1, 0) > 0) {
            }
            break;
        } else {
            break; // not a request this connection may make
        }
        if (!reply(answer))
            break;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        c->monitor = false;
    }
    std::lock_guard<std::mutex> guard(c->handleLock);
    c->handle.reset();
    ::shutdown(c->fd, SHUT_RDWR);
    c->done = true;
}

void SimHidServer::onDeviceChanged(bool arrived, const QString &path)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    writer(out);
    out << quint8(arrived) << path;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto &c : m_connections) {
        if (!c->monitor)
            continue;
        // Never waits: a watcher that does not keep up loses its connection
        // rather than stalling the simulator.
        std::lock_guard<std::mutex> send(c->sendLock);
        if (!sendFrameNow(c->fd, frame))
            ::shutdown(c->fd, SHUT_RDWR);
    }
}

} // namespace sim
