#include "sim/remotehidbackend.h"

#include "sim/simhidwire.h"

#include <QMetaObject>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace sim {

using namespace hidwire;

namespace {

int connectTo(const QString &path)
{
    const QByteArray bytes = path.toLocal8Bit();
    sockaddr_un address;
    if (bytes.size() >= int(sizeof address.sun_path))
        return -1;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request and its reply on fd; an empty reply when the exchange failed.
QByteArray exchange(int fd, const QByteArray &request)
{
    QByteArray reply;
    if (fd < 0 || !sendFrame(fd, request) || !receiveFrame(fd, &reply, kMaxReply))
        return QByteArray();
    return reply;
}

QByteArray openRequest(const QString &path, platform::HidAccess access)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    writer(out) << quint8(Open) << path << quint8(access);
    return request;
}

// A connection that stands for one opened collection.
int openHandle(const QString &socket, const QString &path, platform::HidAccess access, int *error)
{
    const int fd = connectTo(socket);
    const QByteArray reply = exchange(fd, openRequest(path, access));
    QDataStream in(reply);
    writer(in);
    qint32 code = EIO;
    in >> code;
    if (reply.isEmpty() || in.status() != QDataStream::Ok || code != 0) {
        if (error)
            *error = reply.isEmpty() ? EIO : code;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

class RemoteHidDevice : public platform::HidDevice
{
public:
    RemoteHidDevice(QString socket, QString path, platform::HidAccess access, int fd)
        : m_socket(std::move(socket)), m_path(std::move(path)), m_access(access), m_commands(fd)
    {
    }
    ~RemoteHidDevice() override
    {
        ::close(m_commands);
        if (m_reads >= 0)
            ::close(m_reads);
    }

    bool getInputReport(quint8 *buf, int length) override
    {
        if (length <= 0 || length > kMaxReport)
            return false;
        QByteArray request;
        QDataStream out(&request, QIODevice::WriteOnly);
        writer(out) << quint8(GetInput) << QByteArray(reinterpret_cast<const char *>(buf), length);
        std::lock_guard<std::mutex> guard(m_commandLock);
        QDataStream in(exchange(m_commands, request));
        writer(in);
        quint8 ok = 0;
        QByteArray report;
        in >> ok >> report;
        if (in.status() != QDataStream::Ok || !ok)
            return false;
        std::memcpy(buf, report.constData(), size_t(qMin(length, report.size())));
        return true;
    }

    bool setOutputReport(const quint8 *buf, int length) override
    {
        if (length <= 0 || length > kMaxReport)
            return false;
        QByteArray request;
        QDataStream out(&request, QIODevice::WriteOnly);
        writer(out) << quint8(SetOutput) << QByteArray(reinterpret_cast<const char *>(buf), length);
        std::lock_guard<std::mutex> guard(m_commandLock);
        QDataStream in(exchange(m_commands, request));
        writer(in);
        quint8 ok = 0;
        in >> ok;
        return in.status() == QDataStream::Ok && ok;
    }

    // Reads go over a connection of their own, so that a waiting read does
    // not hold up the command exchanges of other threads.
    int read(quint8 *buf, int capacity) override
    {
        if (capacity <= 0)
            return -1;
        std::lock_guard<std::mutex> guard(m_readLock);
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            if (m_cancelled)
                return -1;
            if (m_reads < 0)
                m_reads = openHandle(m_socket, m_path, m_access, nullptr);
            if (m_reads < 0)
                return -1;
        }
        QByteArray request;
        QDataStream out(&request, QIODevice::WriteOnly);
        writer(out) << quint8(Read) << qint32(qMin(capacity, kMaxReport));
        QDataStream in(exchange(m_reads, request));
        writer(in);
        qint32 n = -1;
        QByteArray report;
        in >> n >> report;
        if (in.status() != QDataStream::Ok || n <= 0 || n > capacity || report.size() != n)
            return -1;
        std::memcpy(buf, report.constData(), size_t(n));
        return n;
    }

    void cancelRead() override
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_cancelled = true;
        // Ends a receive that waits on it; the simulator sees the hang-up
        // and ends its read as well.
        if (m_reads >= 0)
            ::shutdown(m_reads, SHUT_RDWR);
    }

private:
    const QString m_socket;
    const QString m_path;
    const platform::HidAccess m_access;
    const int m_commands;
    std::mutex m_commandLock;
    std::mutex m_readLock;
    std::mutex m_stateLock; // m_reads and m_cancelled
    int m_reads = -1;
    bool m_cancelled = false;
};

} // namespace

RemoteHidBackend::RemoteHidBackend(const QString &name) : m_path(socketPath(name)) {}

RemoteHidBackend::~RemoteHidBackend()
{
    const int fd = m_monitorFd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    if (m_monitor.joinable())
        m_monitor.join();
    if (fd >= 0)
        ::close(fd);
}

bool RemoteHidBackend::isReachable() const
{
    const int fd = connectTo(m_path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void RemoteHidBackend::enumerate(const Visitor &visit)
{
    const int fd = connectTo(m_path);
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    writer(out) << quint8(Enumerate);
    const QByteArray reply = exchange(fd, request);
    if (fd >= 0)
        ::close(fd);
    QDataStream in(reply);
    writer(in);
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint8 failure = 0;
        platform::HidCollection collection;
        in >> failure;
        if (!readCollection(in, &collection) || failure > quint8(platform::HidDescribeFailure::Descriptor))
            return;
        if (!visit(collection, platform::HidDescribeFailure(failure)))
            return;
    }
}

platform::HidHandle RemoteHidBackend::open(const QString &path, platform::HidAccess access, int *error)
{
    const int fd = openHandle(m_path, path, access, error);
    if (fd < 0)
        return {};
    return std::make_shared<RemoteHidDevice>(m_path, path, access, fd);
}

bool RemoteHidBackend::startMonitor()
{
    if (m_monitor.joinable())
        return true;
    const int fd = connectTo(m_path);
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    writer(out) << quint8(Monitor);
    QDataStream in(exchange(fd, request));
    writer(in);
    quint8 ok = 0;
    in >> ok;
    if (in.status() != QDataStream::Ok || !ok) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_monitorFd = fd;
    m_monitor = std::thread([this, fd] {
        QByteArray frame;
        while (receiveFrame(fd, &frame, kMaxRequest)) {
            QDataStream change(frame);
            writer(change);
            quint8 arrived = 0;
            QString path;
            change >> arrived >> path;
            if (change.status() != QDataStream::Ok)
                break;
            // Delivered on the backend's thread, as the interface promises.
            QMetaObject::invokeMethod(this, [this, arrived, path] { Q_EMIT deviceChanged(arrived != 0, path); },
                                      Qt::QueuedConnection);
        }
    });
    return true;
}

} // namespace sim
