// Transport benchmark: a file (1 GiB) and a payload (256 MiB) over loopback
// through JQNetworkClient/JQNetworkServer with default settings, then the same
// bytes over a plain TCP socket in the same run, and the ratio.
//
//   zb310a-bench-transport [--file-bytes N] [--payload-bytes N] [--dir FOLDER]
//
// Each case is timed from the start of the send to the receiver's
// acknowledgement (a short reply once every byte has arrived; for files, once
// the file is complete on disk). Prints one JSON line per case, then a summary
// line with the ratios (transport throughput / plain TCP throughput) and the
// growth of the process's peak memory during each transport case.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

namespace {

constexpr qint64 kGiB = 1024LL * 1024 * 1024;
constexpr qint64 kMiB = 1024LL * 1024;
// Plain TCP moves data in blocks of this size (the transport's default
// fragment size, so both read the file the same way).
constexpr qint64 kBlock = kMiB;

// Peak resident memory of the process so far, in KiB.
qint64 peakRssKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Lets the peak figure start again from the current use.
void resetPeakRss()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

void printJson(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QJsonObject result(const char *name, qint64 bytes, double seconds)
{
    QJsonObject object;
    object.insert("case", name);
    object.insert("bytes", static_cast<double>(bytes));
    object.insert("seconds", seconds);
    object.insert("MB/s", seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
    return object;
}

bool writeTestFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(static_cast<int>(kBlock), Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (qint64 written = 0; written < size;) {
        // Different bytes in every block (xorshift), so nothing is trivially
        // repeated.
        for (int i = 0; i < block.size(); i += 4) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            memcpy(block.data() + i, &state, 4);
        }
        const qint64 chunk = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), chunk) != chunk) {
            return false;
        }
        written += chunk;
    }
    return true;
}

// ---- the transport ----

struct TransportRun
{
    double seconds = 0;
    bool ok = false;
    qint64 peakGrowthKiB = 0;
};

TransportRun transportSend(const JQNetworkClientSharedPointer &client, quint16 port, const QString &filePath, const QByteArray &payload)
{
    QSemaphore done;
    std::atomic<bool> ok{false};
    auto succeed = [&](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) {
        ok = reply->payloadData() == "ok";
        done.release();
    };
    auto fail = [&](const JQNetworkConnectPointer &) { done.release(); };

    resetPeakRss();
    const qint64 peakBefore = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    const qint32 randomFlag = filePath.isEmpty()
        ? client->sendPayloadData("127.0.0.1", port, "bench", payload, {}, succeed, fail)
        : client->sendFileData("127.0.0.1", port, "bench", QFileInfo(filePath), {}, succeed, fail);
    if (randomFlag) {
        done.acquire();
    }
    TransportRun run;
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.ok = ok;
    run.peakGrowthKiB = peakRssKiB() - peakBefore;
    return run;
}

// ---- plain TCP ----

int listenLoopback(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 1) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

// The receiver takes `bytes` bytes into memory (payload) or into a file, then
// acknowledges with one byte; the sender sends from memory or from the file.
double plainTcp(qint64 bytes, const QString &sourceFile, const QString &targetFile, const QByteArray &payload, bool *ok)
{
    quint16 port = 0;
    const int listener = listenLoopback(&port);
    if (listener < 0) {
        *ok = false;
        return 0;
    }
    std::atomic<bool> received{false};
    std::thread receiver([&]() {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        std::vector<char> block(static_cast<size_t>(kBlock));
        QByteArray memory;
        int out = -1;
        if (targetFile.isEmpty()) {
            memory.reserve(static_cast<int>(bytes));
        } else {
            out = ::open(QFile::encodeName(targetFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        qint64 total = 0;
        while (total < bytes) {
            const ssize_t got = ::recv(fd, block.data(), block.size(), 0);
            if (got <= 0) {
                break;
            }
            if (out >= 0) {
                if (::write(out, block.data(), static_cast<size_t>(got)) != got) {
                    break;
                }
            } else {
                memory.append(block.data(), static_cast<int>(got));
            }
            total += got;
        }
        if (out >= 0) {
            ::close(out);
        }
        received = total == bytes;
        const char ack = 'k';
        sendAll(fd, &ack, 1);
        ::close(fd);
    });

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QElapsedTimer timer;
    timer.start();
    bool sent = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (sent && sourceFile.isEmpty()) {
        sent = sendAll(fd, payload.constData(), payload.size());
    } else if (sent) {
        const int in = ::open(QFile::encodeName(sourceFile).constData(), O_RDONLY);
        std::vector<char> block(static_cast<size_t>(kBlock));
        ssize_t got = 0;
        while (sent && in >= 0 && (got = ::read(in, block.data(), block.size())) > 0) {
            sent = sendAll(fd, block.data(), got);
        }
        ::close(in);
    }
    char ack = 0;
    const bool acked = sent && ::recv(fd, &ack, 1, MSG_WAITALL) == 1;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    receiver.join();
    ::close(listener);
    *ok = acked && received;
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Transport versus plain TCP over loopback.");
    parser.addHelpOption();
    const QCommandLineOption fileBytesOption("file-bytes", "File size (default 1 GiB).", "N", QString::number(kGiB));
    const QCommandLineOption payloadBytesOption("payload-bytes", "Payload size (default 256 MiB).", "N", QString::number(256 * kMiB));
    const QCommandLineOption dirOption("dir", "Folder for the test files (default: a temporary folder).", "FOLDER");
    parser.addOptions({fileBytesOption, payloadBytesOption, dirOption});
    parser.process(app);

    const qint64 fileBytes = parser.value(fileBytesOption).toLongLong();
    const qint64 payloadBytes = parser.value(payloadBytesOption).toLongLong();
    if (fileBytes <= 0 || payloadBytes <= 0 || payloadBytes > std::numeric_limits<int>::max() - 1024) {
        std::fprintf(stderr, "sizes must be positive; a payload below 2 GiB\n");
        return 2;
    }
    // Debug lines of the transport would only cost time here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });

    QTemporaryDir temporary(parser.isSet(dirOption) ? parser.value(dirOption) + "/zb310a-bench-XXXXXX" : QString());
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString sourceFile = temporary.filePath("source.bin");
    if (!writeTestFile(sourceFile, fileBytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(sourceFile));
        return 1;
    }
    QByteArray payload(static_cast<int>(payloadBytes), Qt::Uninitialized);
    for (int i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>((i * 2654435761u) >> 24);
    }

    // Server and client with default settings; only the reply wait of the
    // client is raised, so that a slow machine does not fail the file case.
    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost, true);
    server->connectSettings()->setFilePathProviderToDir(temporary.filePath("received"));
    server->serverSettings()->packageReceivedCallback = [](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        connect->replyPayloadData(package->randomFlag(), "ok", {});
    };
    if (!server->begin()) {
        std::fprintf(stderr, "server cannot listen\n");
        return 1;
    }
    auto client = JQNetworkClient::createClient(false);
    client->connectSettings()->replyWaitTime = 30 * 60 * 1000;
    client->begin();
    if (!client->waitForCreateConnect("127.0.0.1", server->serverPort())) {
        std::fprintf(stderr, "client cannot connect\n");
        return 1;
    }

    const TransportRun fileRun = transportSend(client, server->serverPort(), sourceFile, QByteArray());
    bool fileSame = false;
    {
        QFile a(sourceFile), b(temporary.filePath("received/source.bin"));
        fileSame = a.size() == b.size() && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly);
        while (fileSame && !a.atEnd()) {
            fileSame = a.read(kBlock) == b.read(kBlock);
        }
    }
    QFile::remove(temporary.filePath("received/source.bin"));
    QJsonObject fileResult = result("transport file", fileBytes, fileRun.seconds);
    fileResult.insert("ok", fileRun.ok && fileSame);
    fileResult.insert("peakMemoryGrowthMiB", static_cast<double>(fileRun.peakGrowthKiB) / 1024.0);
    printJson(fileResult);

    const TransportRun payloadRun = transportSend(client, server->serverPort(), QString(), payload);
    QJsonObject payloadResult = result("transport payload", payloadBytes, payloadRun.seconds);
    payloadResult.insert("ok", payloadRun.ok);
    payloadResult.insert("peakMemoryGrowthMiB", static_cast<double>(payloadRun.peakGrowthKiB) / 1024.0);
    printJson(payloadResult);

    client.clear();
    server.clear();

    bool plainFileOk = false;
    const double plainFileSeconds = plainTcp(fileBytes, sourceFile, temporary.filePath("plain.bin"), QByteArray(), &plainFileOk);
    QFile::remove(temporary.filePath("plain.bin"));
    QJsonObject plainFile = result("plain TCP file", fileBytes, plainFileSeconds);
    plainFile.insert("ok", plainFileOk);
    printJson(plainFile);

    bool plainPayloadOk = false;
    const double plainPayloadSeconds = plainTcp(payloadBytes, QString(), QString(), payload, &plainPayloadOk);
    QJsonObject plainPayload = result("plain TCP payload", payloadBytes, plainPayloadSeconds);
    plainPayload.insert("ok", plainPayloadOk);
    printJson(plainPayload);

    QJsonObject summary;
    summary.insert("case", "ratio transport / plain TCP (throughput)");
    summary.insert("file", fileRun.seconds > 0 ? plainFileSeconds / fileRun.seconds : 0.0);
    summary.insert("payload", payloadRun.seconds > 0 ? plainPayloadSeconds / payloadRun.seconds : 0.0);
    printJson(summary);

    const bool allOk = fileRun.ok && fileSame && payloadRun.ok && plainFileOk && plainPayloadOk;
    return allOk ? 0 : 1;
}
