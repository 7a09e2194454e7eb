#ifndef ZB310A_BENCH_TRANSPORT_ROLES_H
#define ZB310A_BENCH_TRANSPORT_ROLES_H

// The ends of one measured transfer, each run as a process of its own so that
// each end's peak memory is its own (VmHWM), and so that both the transport
// and the plain-socket baseline start from the same fresh state.

#include <QByteArray>
#include <QString>

namespace Bench {

struct RoleOptions
{
    QString role;            // transport-receiver, transport-sender, plain-receiver, plain-sender
    QString address;         // receiver: address to listen on; sender: host to connect to
    quint16 port = 0;        // sender: receiver's port
    QString dir;             // receiver: folder the file is written into
    QString file;            // sender: file to send (empty: a payload)
    qint64 bytes = 0;        // payload size (sender), or bytes to expect (plain receiver)
    bool compress = false;   // transport sender: compress every fragment (a "slow" link)
    int fdLimit = 0;         // receiver: soft limit of open descriptors (0: leave it)
};

// Runs the role; prints JSON lines on standard output (see main.cpp).
int runRole(const RoleOptions &options);

// Incompressible bytes (xorshift), the same for a given seed.
void fillRandom(char *data, qint64 size, quint32 seed);

// Peak and current resident memory of a process, KiB (-1 when unknown).
qint64 peakRssKiB(qint64 pid);
qint64 currentRssKiB(qint64 pid);

} // namespace Bench

#endif
