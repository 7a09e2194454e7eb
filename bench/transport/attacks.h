#ifndef ZB310A_BENCH_TRANSPORT_ATTACKS_H
#define ZB310A_BENCH_TRANSPORT_ATTACKS_H

// What a hostile peer does to a transport server, measured from outside: the
// server is a process of its own (serverPid), reached at host:port.

#include <QJsonObject>
#include <QString>

namespace Bench {

// Decompression bomb: on each of `connections` connections, `payloads`
// unfinished payloads whose first fragment is `inflatedBytes` of zeros,
// compressed (a few KiB on the wire each). Reports the server's resident
// memory while they are held and after the connections end.
QJsonObject runBomb(qint64 serverPid, const QString &host, quint16 port,
                    int connections = 2, int payloads = 64, qint64 inflatedBytes = 16 * 1024 * 1024);

// Connection flood: `count` idle connections from floodAddress (another
// loopback address), then a well-behaved client from this machine's usual
// address times `rounds` round trips (connect, one small payload, its reply).
// Also times the same round trips before the flood, and the server's CPU use
// while the flood stands.
QJsonObject runFlood(qint64 serverPid, const QString &host, quint16 port, const QString &floodAddress,
                     int count = 1100, int rounds = 10);

} // namespace Bench

#endif
