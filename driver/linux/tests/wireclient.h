#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

#include "driver/linux/vlusbwire.h"

// Bare client of the capture service's socket, for tests that speak the wire
// format directly.
struct WireReply
{
    bool ok = false; // a reply arrived
    quint32 status = 0;
    quint32 information = 0;
    QByteArray output;
};

inline int wireConnect(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{5, 0}; // a reply that does not come fails the test, not hangs it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

inline QByteArray wireU32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

inline bool wireSendRaw(int fd, const QByteArray &packet, int passFd = -1)
{
    return vl_wire_send(fd, packet.constData(), size_t(packet.size()), passFd) == packet.size();
}

inline WireReply wireReceive(int fd)
{
    WireReply r;
    char buffer[VL_WIRE_REPLY_HEADER_SIZE + VL_WIRE_MAX_DATA];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < ssize_t(VL_WIRE_REPLY_HEADER_SIZE))
        return r;
    r.ok = true;
    r.status = qFromLittleEndian<quint32>(buffer);
    r.information = qFromLittleEndian<quint32>(buffer + 4);
    r.output = QByteArray(buffer + VL_WIRE_REPLY_HEADER_SIZE, int(n) - int(VL_WIRE_REPLY_HEADER_SIZE));
    return r;
}

inline WireReply wireRequest(int fd, quint32 code, const QByteArray &input, quint32 outputLength, int passFd = -1)
{
    const QByteArray packet = wireU32(code) + wireU32(quint32(input.size())) + wireU32(outputLength) + input;
    if (!wireSendRaw(fd, packet, passFd))
        return {};
    return wireReceive(fd);
}
