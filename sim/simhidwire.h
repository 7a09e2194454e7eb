#pragma once

// The HID service of a served simulator (`zb310a-sim serve --name NAME`) over
// a local stream socket, so that another process (zb310a-hid --sim-name NAME)
// can use it as its HID backend.
//
// Socket: NAME + ".hid", NAME placed as QLocalServer places it (in the
// temporary folder unless it is an absolute path). Only the user who runs the
// simulator may connect (mode 0600 and a peer-credential check).
//
// Frames, both ways: a 32-bit little-endian payload length, then the payload;
// the payload is a QDataStream (Qt 5.15, big endian) of the fields below.
// Requests start with an op byte:
//   1 enumerate                      -> u32 count, count x (u8 failure, collection)
//   2 open, QString path, u8 access  -> i32 error (0: the connection now
//                                       stands for that handle)
//   3 get input, QByteArray report   -> u8 ok, QByteArray report
//     (the report-ID byte first; its length is the length asked for)
//   4 set output, QByteArray report  -> u8 ok
//   5 read, i32 capacity             -> i32 length (-1 failed), QByteArray report
//   6 monitor                        -> u8 ok, then one frame per change:
//                                       u8 arrived, QString path
// A collection is: QString path, u16 vendor, product, version, QString
// product string, the HidCaps fields in declaration order (u16 each), u32
// count and that many HidValueCaps (fields in declaration order).
// Example: enumerate is the frame 01 00 00 00 01.

#include "platform/hid/hid.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QString>

namespace sim::hidwire {

enum Op : quint8 { Enumerate = 1, Open = 2, GetInput = 3, SetOutput = 4, Read = 5, Monitor = 6 };

// A request is a few bytes plus at most one report; a reply to enumerate
// holds every collection (a few hundred bytes each). Longer frames are
// refused and end the connection.
constexpr quint32 kMaxRequest = 16 * 1024;
constexpr quint32 kMaxReply = 1024 * 1024;
// Reports of the HID class are at most a few kilobytes; Windows' own buffers
// (KUSBDevice) are 2048 bytes.
constexpr int kMaxReport = 4096;
// Connections a served simulator holds at once (each is a thread there).
constexpr int kMaxConnections = 64;

inline QString socketPath(const QString &name)
{
    const QString base = name.startsWith(QLatin1Char('/')) ? name : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
    return base + QStringLiteral(".hid");
}

inline QDataStream &writer(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_5_15);
    return s;
}

void writeCollection(QDataStream &s, const platform::HidCollection &c);
bool readCollection(QDataStream &s, platform::HidCollection *c);

// Whole-frame I/O on a blocking socket; false when the peer is gone, the
// frame is too long, or the call was interrupted by a shutdown.
bool sendFrame(int fd, const QByteArray &payload);
bool receiveFrame(int fd, QByteArray *payload, quint32 maxLength);
// Sends a frame without waiting; false when it did not go out whole (the
// stream is then unusable).
bool sendFrameNow(int fd, const QByteArray &payload);

} // namespace sim::hidwire
