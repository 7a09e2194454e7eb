#include "bench/transport/roles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

namespace Bench {

namespace {

// Plain sockets move data in blocks of this size (the transport's fragment
// size, so both read and write the file in the same steps).
constexpr qint64 kBlock = 1024 * 1024;

void printJson(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

qint64 statusField(qint64 pid, const char *field)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

void limitDescriptors(int limit)
{
    if (limit <= 0) {
        return;
    }
    rlimit value = {};
    getrlimit(RLIMIT_NOFILE, &value);
    value.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_NOFILE, &value);
}

bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

bool socketAddress(const QString &host, quint16 port, sockaddr_in *address)
{
    *address = {};
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    return ::inet_pton(AF_INET, host.toLatin1().constData(), &address->sin_addr) == 1;
}

// ---- the transport ----

int transportReceiver(const RoleOptions &options)
{
    auto server = JQNetworkServer::createServer(0, QHostAddress(options.address), true);
    server->connectSettings()->setFilePathProviderToDir(options.dir);
    server->serverSettings()->packageReceivedCallback = [](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        if (connect) {
            connect->replyPayloadData(package->randomFlag(), "ok", {});
        }
    };
    if (!server->begin()) {
        std::fprintf(stderr, "transport receiver cannot listen on %s\n", qPrintable(options.address));
        return 1;
    }
    printJson({{"listening", server->serverPort()}});
    return QCoreApplication::exec();
}

int transportSender(const RoleOptions &options)
{
    QByteArray payload;
    if (options.file.isEmpty()) {
        payload = QByteArray(static_cast<int>(options.bytes), Qt::Uninitialized);
        fillRandom(payload.data(), payload.size(), 1);
    }
    auto client = JQNetworkClient::createClient(false);
    // A 1 GiB file on a slow machine takes long; its reply comes after the
    // last fragment.
    client->connectSettings()->replyWaitTime = 30 * 60 * 1000;
    if (options.compress) {
        // Every connection counts as slow: every fragment is compressed.
        client->connectSettings()->slowConnectThreshold = 0;
    }
    client->begin();
    if (!client->waitForCreateConnect(options.address, options.port, 15000)) {
        std::fprintf(stderr, "transport sender cannot connect\n");
        return 1;
    }

    QSemaphore done;
    std::atomic<bool> ok{false};
    auto succeed = [&](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) {
        ok = reply->payloadData() == "ok";
        done.release();
    };
    auto fail = [&](const JQNetworkConnectPointer &) { done.release(); };

    QElapsedTimer timer;
    timer.start();
    const qint32 randomFlag = options.file.isEmpty()
        ? client->sendPayloadData(options.address, options.port, "bench", payload, {}, succeed, fail)
        : client->sendFileData(options.address, options.port, "bench", QFileInfo(options.file), {}, succeed, fail);
    if (randomFlag) {
        done.acquire();
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    printJson({{"seconds", seconds}, {"ok", ok.load()}, {"peakRssKiB", static_cast<double>(peakRssKiB(0))}});
    return ok ? 0 : 1;
}

// ---- plain sockets ----

// Takes `bytes` bytes into reserved memory (payload) or into a file written
// block by block, then acknowledges with one byte. Stays alive afterwards, so
// its peak memory can be read.
int plainReceiver(const RoleOptions &options)
{
    sockaddr_in address = {};
    if (!socketAddress(options.address, 0, &address)) {
        return 1;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t length = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::fprintf(stderr, "plain receiver cannot listen\n");
        return 1;
    }
    printJson({{"listening", ntohs(address.sin_port)}});

    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
        return 1;
    }
    qint64 total = 0;
    if (options.file.isEmpty()) {
        char *memory = static_cast<char *>(std::malloc(static_cast<size_t>(options.bytes)));
        while (memory && total < options.bytes) {
            const ssize_t got = ::recv(fd, memory + total, static_cast<size_t>(options.bytes - total), 0);
            if (got <= 0) {
                break;
            }
            total += got;
        }
        // memory is kept: it is what the receiver was asked to hold.
    } else {
        std::vector<char> block(static_cast<size_t>(kBlock));
        const int out = ::open(QFile::encodeName(options.dir + "/" + options.file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        while (out >= 0 && total < options.bytes) {
            const ssize_t got = ::recv(fd, block.data(), block.size(), 0);
            if (got <= 0 || ::write(out, block.data(), static_cast<size_t>(got)) != got) {
                break;
            }
            total += got;
        }
        if (out >= 0) {
            ::close(out);
        }
    }
    const char ack = total == options.bytes ? 'k' : 'x';
    sendAll(fd, &ack, 1);
    ::close(fd);
    for (;;) {
        ::pause();
    }
}

int plainSender(const RoleOptions &options)
{
    QByteArray payload;
    if (options.file.isEmpty()) {
        payload = QByteArray(static_cast<int>(options.bytes), Qt::Uninitialized);
        fillRandom(payload.data(), payload.size(), 1);
    }
    sockaddr_in address = {};
    if (!socketAddress(options.address, options.port, &address)) {
        return 1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        std::fprintf(stderr, "plain sender cannot connect\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    bool sent = true;
    if (options.file.isEmpty()) {
        sent = sendAll(fd, payload.constData(), payload.size());
    } else {
        const int in = ::open(QFile::encodeName(options.file).constData(), O_RDONLY);
        std::vector<char> block(static_cast<size_t>(kBlock));
        ssize_t got = 0;
        while (sent && in >= 0 && (got = ::read(in, block.data(), block.size())) > 0) {
            sent = sendAll(fd, block.data(), got);
        }
        sent = sent && in >= 0;
        if (in >= 0) {
            ::close(in);
        }
    }
    char ack = 0;
    const bool ok = sent && ::recv(fd, &ack, 1, MSG_WAITALL) == 1 && ack == 'k';
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    printJson({{"seconds", seconds}, {"ok", ok}, {"peakRssKiB", static_cast<double>(peakRssKiB(0))}});
    return ok ? 0 : 1;
}

} // namespace

void fillRandom(char *data, qint64 size, quint32 seed)
{
    quint32 state = 2463534242u ^ (seed * 2654435761u);
    qint64 i = 0;
    for (; i + 4 <= size; i += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::memcpy(data + i, &state, 4);
    }
    for (; i < size; ++i) {
        data[i] = static_cast<char>(i);
    }
}

qint64 peakRssKiB(qint64 pid)
{
    return statusField(pid, "VmHWM");
}

qint64 currentRssKiB(qint64 pid)
{
    return statusField(pid, "VmRSS");
}

int runRole(const RoleOptions &options)
{
    limitDescriptors(options.fdLimit);
    if (options.role == QLatin1String("transport-receiver")) {
        return transportReceiver(options);
    }
    if (options.role == QLatin1String("transport-sender")) {
        return transportSender(options);
    }
    if (options.role == QLatin1String("plain-receiver")) {
        return plainReceiver(options);
    }
    if (options.role == QLatin1String("plain-sender")) {
        return plainSender(options);
    }
    std::fprintf(stderr, "unknown role %s\n", qPrintable(options.role));
    return 2;
}

} // namespace Bench
