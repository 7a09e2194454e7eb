#include "platform/driverlink/driverlink.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include "driver/linux/vlusbwire.h"
#include "platform/driverlink/driverlinklog.h"

namespace platform {

namespace {

// A service that accepted a request answers at once; one that does not
// within this time is wedged, and the request fails instead of hanging.
constexpr int kReplyTimeoutSeconds = 5;

class LinuxDriverLink : public DriverLink
{
public:
    explicit LinuxDriverLink(const QString &socketDir)
        : m_socketDir(socketDir.isEmpty() ? QStringLiteral(VL_WIRE_SOCKET_DIR) : socketDir)
    {
    }

    ~LinuxDriverLink() override
    {
        for (int fd : qAsConst(m_devices))
            ::close(fd);
        for (int fd : qAsConst(m_semaphores))
            ::close(fd);
    }

    DriverHandle openDevice(const QString &name, int *error) override
    {
        // "\\.\vlusbdriver" -> <dir>/vlusbdriver-<uid>.sock; only plain
        // device names are accepted, so the name can never leave the folder.
        static const QRegularExpression form(QStringLiteral("^\\\\\\\\\\.\\\\([A-Za-z0-9_]{1,32})$"));
        const QRegularExpressionMatch m = form.match(name);
        if (!m.hasMatch())
            return fail(error, ENOENT);
        const QByteArray path = (m_socketDir + QLatin1Char('/') + m.captured(1) + QLatin1Char('-') +
                                 QString::number(::getuid()) + QStringLiteral(".sock")).toLocal8Bit();
        sockaddr_un addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof addr.sun_path)
            return fail(error, ENAMETOOLONG);
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));

        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail(error, errno);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            const int e = errno;
            ::close(fd);
            return fail(error, e);
        }
        timeval tv{kReplyTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        QMutexLocker locker(&m_lock);
        m_devices.insert(fd);
        return fd;
    }

    bool deviceIoControl(DriverHandle device, quint32 code, const void *input, quint32 inputLength,
                         void *output, quint32 outputLength, quint32 *returned, quint32 *status) override
    {
        if (returned)
            *returned = 0;
        if (status)
            *status = 0;
        if (inputLength > VL_WIRE_MAX_DATA || outputLength > VL_WIRE_MAX_DATA || (inputLength && !input))
            return false;

        // One request at a time per link: replies carry no request number.
        QMutexLocker locker(&m_lock);
        if (!m_devices.contains(int(device)))
            return false;
        const int fd = int(device);

        quint8 packet[VL_WIRE_HEADER_SIZE + VL_WIRE_MAX_DATA];
        qToLittleEndian(code, packet);
        qToLittleEndian(inputLength, packet + 4);
        qToLittleEndian(outputLength, packet + 8);
        if (inputLength)
            std::memcpy(packet + VL_WIRE_HEADER_SIZE, input, inputLength);

        // The hook request hands over the semaphore named by its input.
        int passFd = -1;
        if (code == IOCTL_WT_HOOK && inputLength >= 4) {
            const int semaphore = int(qFromLittleEndian<quint32>(input));
            if (m_semaphores.contains(semaphore))
                passFd = semaphore;
        }

        const size_t packetLength = VL_WIRE_HEADER_SIZE + inputLength;
        if (vl_wire_send(fd, packet, packetLength, passFd) != ssize_t(packetLength)) {
            qCDebug(lcDriverLink) << "request" << Qt::hex << code << "not sent:" << std::strerror(errno);
            return false;
        }

        quint8 reply[VL_WIRE_REPLY_HEADER_SIZE + VL_WIRE_MAX_DATA];
        ssize_t n;
        do {
            n = ::recv(fd, reply, sizeof reply, 0);
        } while (n < 0 && errno == EINTR);
        if (n < ssize_t(VL_WIRE_REPLY_HEADER_SIZE)) {
            qCDebug(lcDriverLink) << "no reply to" << Qt::hex << code;
            return false;
        }
        const quint32 result = qFromLittleEndian<quint32>(reply);
        const quint32 information = qFromLittleEndian<quint32>(reply + 4);
        if (status)
            *status = result;
        if (result != VL_STATUS_SUCCESS)
            return false;
        const quint32 copied = qMin(qMin(information, outputLength), quint32(n) - VL_WIRE_REPLY_HEADER_SIZE);
        if (copied)
            std::memcpy(output, reply + VL_WIRE_REPLY_HEADER_SIZE, copied);
        if (returned)
            *returned = copied;
        return true;
    }

    DriverHandle createSemaphore(int initialCount, int maximumCount, int *error) override
    {
        // eventfd counts far beyond any maximum a client asks for; the
        // service stops signalling only at the eventfd's own limit.
        if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount)
            return fail(error, EINVAL);
        const int fd = ::eventfd(unsigned(initialCount), EFD_SEMAPHORE | EFD_CLOEXEC);
        if (fd < 0)
            return fail(error, errno);
        QMutexLocker locker(&m_lock);
        m_semaphores.insert(fd);
        return fd;
    }

    bool waitSemaphore(DriverHandle semaphore) override
    {
        if (!isSemaphore(semaphore))
            return false;
        // The service makes the eventfd non-blocking (the flag is shared with
        // this descriptor): wait for a count with poll(), then take it.
        for (;;) {
            pollfd ready{int(semaphore), POLLIN, 0};
            const int polled = ::poll(&ready, 1, -1);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled != 1 || (ready.revents & (POLLERR | POLLNVAL)))
                return false;
            quint64 value = 0;
            const ssize_t n = ::read(int(semaphore), &value, sizeof value);
            if (n == sizeof value)
                return true;
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue; // another waiter took the count first
            return false;
        }
    }

    bool releaseSemaphore(DriverHandle semaphore, int count) override
    {
        if (count <= 0 || !isSemaphore(semaphore))
            return false;
        const quint64 value = quint64(count);
        return ::write(int(semaphore), &value, sizeof value) == sizeof value;
    }

    bool closeHandle(DriverHandle handle) override
    {
        QMutexLocker locker(&m_lock);
        const int fd = int(handle);
        if (!m_devices.remove(fd) && !m_semaphores.remove(fd))
            return false;
        return ::close(fd) == 0;
    }

private:
    static DriverHandle fail(int *error, int code)
    {
        if (error)
            *error = code;
        return kInvalidDriverHandle;
    }

    bool isSemaphore(DriverHandle handle)
    {
        QMutexLocker locker(&m_lock);
        return m_semaphores.contains(int(handle));
    }

    const QString m_socketDir;
    QMutex m_lock;
    QSet<int> m_devices;
    QSet<int> m_semaphores;
};

} // namespace

std::unique_ptr<DriverLink> createLinuxDriverLink(const QString &socketDir)
{
    return std::make_unique<LinuxDriverLink>(socketDir);
}

} // namespace platform
