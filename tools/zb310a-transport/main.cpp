// zb310a-transport: the network transport from the command line, to measure
// it and to check it from outside.
//
//   zb310a-transport serve --port P [--bind ADDRESS] [--dir FOLDER]
//       Answers every received payload with the same payload and appendData,
//       as a reply under the package's own randomFlag; writes received files
//       into FOLDER and answers each with {"fileName":...,"fileSize":...}.
//       Prints "zb310a-transport: listening on ADDRESS:PORT" once it listens
//       (PORT 0 picks a free port, which the line then names).
//   zb310a-transport send-payload --host H --port P --bytes N
//   zb310a-transport send-file --host H --port P --file F
//       Send, wait for the reply, print one JSON line:
//       {"bytes":N,"seconds":S,"MB/s":R,"ok":true} (MB = 10^6 bytes; ok tells
//       whether the reply matched). Exit status 0 when ok.
//       send-payload times an echo round trip: the server sends the payload
//       back whole, so N bytes cross the link twice in S seconds. send-file
//       times the file's way there (the answer is a few bytes). For the
//       transport's one-way speed against a plain-socket baseline see
//       bench/transport.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>

#include <atomic>
#include <cstdio>

#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

namespace {

// A file transfer of a large file takes long; the reply comes only after its
// last fragment, so the client waits this long by default (10 minutes).
constexpr int kDefaultReplyWaitTime = 600000;

void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printResult(qint64 bytes, qint64 elapsedNs, bool ok)
{
    const double seconds = static_cast<double>(elapsedNs) / 1e9;
    QJsonObject result;
    result.insert("bytes", static_cast<double>(bytes));
    result.insert("seconds", seconds);
    result.insert("MB/s", seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
    result.insert("ok", ok);
    printLine(QJsonDocument(result).toJson(QJsonDocument::Compact));
}

QByteArray makePayload(qint64 size)
{
    QByteArray payload(static_cast<int>(size), Qt::Uninitialized);
    for (int i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
    }
    return payload;
}

int serve(const QHostAddress &address, quint16 port, const QString &folder)
{
    auto server = JQNetworkServer::createServer(port, address, true);
    server->connectSettings()->setFilePathProviderToDir(folder);
    server->serverSettings()->packageReceivedCallback = [](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        if (!connect) {
            return;
        }
        if (package->packageFlag() == JQNetworkPackage::FileDataTransportPackage) {
            QJsonObject answer;
            answer.insert("fileName", QFileInfo(package->receivedFilePath()).fileName());
            answer.insert("fileSize", static_cast<double>(package->fileSize()));
            connect->replyPayloadData(package->randomFlag(), QJsonDocument(answer).toJson(QJsonDocument::Compact), package->appendData());
            return;
        }
        connect->replyPayloadData(package->randomFlag(), package->payloadData(), package->appendData());
    };
    if (!server->begin()) {
        std::fprintf(stderr, "zb310a-transport: cannot listen on %s:%u\n", qPrintable(address.toString()), port);
        return 1;
    }
    printLine(QStringLiteral("zb310a-transport: listening on %1:%2").arg(address.toString()).arg(server->serverPort()).toUtf8());
    return QCoreApplication::exec();
}

struct Outcome
{
    QSemaphore done;
    std::atomic<bool> ok{false};
};

JQNetworkClientSharedPointer connectedClient(const QString &host, quint16 port, int replyWaitTime)
{
    auto client = JQNetworkClient::createClient(false);
    client->connectSettings()->replyWaitTime = replyWaitTime;
    client->begin();
    if (!client->waitForCreateConnect(host, port)) {
        std::fprintf(stderr, "zb310a-transport: cannot connect to %s:%u\n", qPrintable(host), port);
        return {};
    }
    return client;
}

int sendPayload(const QString &host, quint16 port, qint64 bytes, int replyWaitTime)
{
    // A payload is held in one byte array.
    if (bytes < 0 || bytes > std::numeric_limits<int>::max() - 1024) {
        std::fprintf(stderr, "zb310a-transport: --bytes must be between 0 and %d\n", std::numeric_limits<int>::max() - 1024);
        return 2;
    }
    auto client = connectedClient(host, port, replyWaitTime);
    if (!client) {
        return 1;
    }
    const QByteArray payload = makePayload(bytes);
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    const qint32 randomFlag = client->sendPayloadData(
        host, port, "echo", payload, {},
        [&outcome, &payload](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) {
            outcome.ok = reply->payloadData() == payload;
            outcome.done.release();
        },
        [&outcome](const JQNetworkConnectPointer &) { outcome.done.release(); });
    if (randomFlag) {
        outcome.done.acquire();
    }
    const qint64 elapsed = timer.nsecsElapsed();
    printResult(bytes, elapsed, outcome.ok);
    return outcome.ok ? 0 : 1;
}

int sendFile(const QString &host, quint16 port, const QString &filePath, int replyWaitTime)
{
    const QFileInfo fileInfo(filePath);
    if (!fileInfo.isFile()) {
        std::fprintf(stderr, "zb310a-transport: not a file: %s\n", qPrintable(filePath));
        return 2;
    }
    auto client = connectedClient(host, port, replyWaitTime);
    if (!client) {
        return 1;
    }
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    const qint64 size = fileInfo.size();
    const QString name = fileInfo.fileName();
    const qint32 randomFlag = client->sendFileData(
        host, port, "sendFile", fileInfo, {},
        [&outcome, size, name](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) {
            const QJsonObject answer = QJsonDocument::fromJson(reply->payloadData()).object();
            outcome.ok = answer.value("fileName").toString() == name && static_cast<qint64>(answer.value("fileSize").toDouble()) == size;
            outcome.done.release();
        },
        [&outcome](const JQNetworkConnectPointer &) { outcome.done.release(); });
    if (randomFlag) {
        outcome.done.acquire();
    }
    const qint64 elapsed = timer.nsecsElapsed();
    printResult(size, elapsed, outcome.ok);
    return outcome.ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zb310a-transport");

    QCommandLineParser parser;
    parser.setApplicationDescription("Network transport: serve, send-payload or send-file.\n"
                                     "send-payload measures an echo round trip (the server sends the payload back).");
    parser.addHelpOption();
    parser.addPositionalArgument("command", "serve | send-payload | send-file");
    const QCommandLineOption portOption("port", "TCP port.", "P");
    const QCommandLineOption bindOption("bind", "Address to listen on (serve; default any).", "ADDRESS", "0.0.0.0");
    const QCommandLineOption dirOption("dir", "Folder for received files (serve; default the current folder).", "FOLDER", ".");
    const QCommandLineOption hostOption("host", "Server to send to.", "H", "127.0.0.1");
    const QCommandLineOption bytesOption("bytes", "Payload size in bytes (send-payload; it comes back as the reply).", "N");
    const QCommandLineOption fileOption("file", "File to send (send-file).", "F");
    const QCommandLineOption replyWaitOption("reply-wait", "How long to wait for the reply, ms.", "MS", QString::number(kDefaultReplyWaitTime));
    parser.addOptions({portOption, bindOption, dirOption, hostOption, bytesOption, fileOption, replyWaitOption});
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || !parser.isSet(portOption)) {
        parser.showHelp(2);
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "zb310a-transport: bad --port\n");
        return 2;
    }
    bool waitOk = false;
    const int replyWaitTime = parser.value(replyWaitOption).toInt(&waitOk);
    if (!waitOk || replyWaitTime <= 0) {
        std::fprintf(stderr, "zb310a-transport: bad --reply-wait\n");
        return 2;
    }

    const QString command = positional.first();
    if (command == "serve") {
        const QHostAddress address(parser.value(bindOption));
        if (address.isNull()) {
            std::fprintf(stderr, "zb310a-transport: bad --bind address\n");
            return 2;
        }
        return serve(address, static_cast<quint16>(port), QDir(parser.value(dirOption)).absolutePath());
    }
    if (command == "send-payload") {
        bool bytesOk = false;
        const qint64 bytes = parser.value(bytesOption).toLongLong(&bytesOk);
        if (!bytesOk) {
            std::fprintf(stderr, "zb310a-transport: bad --bytes\n");
            return 2;
        }
        return sendPayload(parser.value(hostOption), static_cast<quint16>(port), bytes, replyWaitTime);
    }
    if (command == "send-file") {
        return sendFile(parser.value(hostOption), static_cast<quint16>(port), parser.value(fileOption), replyWaitTime);
    }
    parser.showHelp(2);
}
