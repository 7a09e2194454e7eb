#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkprocessor.h"
#include "transport/jqnetworkserver.h"

namespace {

class EchoProcessor : public JQNetworkProcessor
{
    Q_OBJECT

public:
    std::atomic<int> noReplyCount{0};

public slots:
    void echoBytes(const QByteArray &received, QByteArray &send) { send = received; }
    void echoMap(const QVariantMap &received, QVariantMap &send)
    {
        send = received;
        send["seen"] = true;
    }
    void withAppend(const QVariantMap &received, QVariantMap &send, const QVariantMap &receivedAppend, QVariantMap &sendAppend)
    {
        send = received;
        sendAppend = receivedAppend;
        sendAppend["back"] = 1;
    }
    void noReply(const QByteArray &received)
    {
        Q_UNUSED(received);
        ++noReplyCount;
    }
    void storeFile(const QFileInfo &received, QVariantMap &send)
    {
        send["path"] = received.filePath();
        send["size"] = received.size();
    }
    // Parameter names other than received/send...: not an action.
    void badName(const QByteArray &data, QByteArray &send) { send = data; }
};

class OnlyBadSlots : public JQNetworkProcessor
{
    Q_OBJECT

public slots:
    void wrong(const QByteArray &payload) { Q_UNUSED(payload); }
};

class Clash : public JQNetworkProcessor
{
    Q_OBJECT

public slots:
    void echoBytes(const QByteArray &received, QByteArray &send) { send = received + "?"; }
};

// Records the outcome of client sends, which arrive in processor threads.
struct Outcomes
{
    QMutex mutex;
    QList<JQNetworkPackageSharedPointer> replies;
    int failures = 0;

    JQNetworkConnectPointerAndPackageSharedPointerFunction succeed()
    {
        return [this](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &package) {
            QMutexLocker locker(&mutex);
            replies << package;
        };
    }
    JQNetworkConnectPointerFunction fail()
    {
        return [this](const JQNetworkConnectPointer &) {
            QMutexLocker locker(&mutex);
            ++failures;
        };
    }
    int replyCount()
    {
        QMutexLocker locker(&mutex);
        return replies.size();
    }
    int failureCount()
    {
        QMutexLocker locker(&mutex);
        return failures;
    }
};

// A server without processors that answers every payload with "pong".
JQNetworkServerSharedPointer pongServer(const std::function<void(JQNetworkServerSettings &)> &configure = nullptr)
{
    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost);
    server->serverSettings()->packageReceivedCallback = [](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        if (connect) {
            connect->replyPayloadData(package->randomFlag(), "pong", {});
        }
    };
    if (configure) {
        configure(*server->serverSettings());
    }
    return server->begin() ? server : JQNetworkServerSharedPointer();
}

// A plain socket from a chosen loopback address: a peer of its own.
struct RawClient
{
    QTcpSocket socket;

    bool connectTo(quint16 port, const QString &from = QStringLiteral("127.0.0.1"))
    {
        socket.bind(QHostAddress(from), 0);
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
    // One small payload and its reply.
    bool roundTrip()
    {
        socket.write(JQNetworkPackage::createPackagesFromPayloadData(QString(), "ping", {}, 7, -1, false).first()->toRawData());
        QByteArray buffer;
        return QTest::qWaitFor([&]() {
            buffer += socket.readAll();
            return JQNetworkPackage::missingBytesForPackage(buffer) == 0 && socket.state() == QAbstractSocket::ConnectedState;
        }, 3000) && JQNetworkPackage::takePackage(buffer)->payloadData() == "pong";
    }
    // The server ended the connection.
    bool closedByServer(int timeout = 3000)
    {
        return QTest::qWaitFor([&]() {
            socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, timeout);
    }
};

JQNetworkClientSharedPointer startedClient(bool fileTransfer = false, int replyWaitTime = 2000)
{
    auto client = JQNetworkClient::createClient(fileTransfer);
    client->connectSettings()->replyWaitTime = replyWaitTime;
    client->connectSettings()->connectToHostWaitTime = 2000;
    client->clientSettings()->autoCreateConnectWaitTime = 2000;
    client->begin();
    return client;
}

} // namespace

class JQNetworkServerTest : public QObject
{
    Q_OBJECT

private slots:
    void availableSlots();
    void registerRefusals_data();
    void registerRefusals();
    void processorSlotFoundByName_data();
    void processorSlotFoundByName();
    void unmatchedActionIsDropped();
    void fileReachesProcessorSlot();
    void serverWithoutProcessorsUsesCallback();
    void clientNeedsBegin();
    void waitForCreateConnect();
    void connectionCaps();
    void idleConnectionsClosed();
    void acceptingPausesWithoutDescriptors();
};

void JQNetworkServerTest::availableSlots()
{
    EchoProcessor processor;
    QTest::ignoreMessage(QtDebugMsg, "JQNetworkProcessor::availableSlots: Unknow argument: \"QByteArray:data\"");
    const auto names = processor.availableSlots();
    QCOMPARE(names, (QSet<QString>{"echoBytes", "echoMap", "withAppend", "noReply", "storeFile"}));
    // Scanned once: a second call logs nothing and gives the same set.
    QCOMPARE(processor.availableSlots(), names);
}

void JQNetworkServerTest::registerRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");

    QTest::newRow("null processor") << "null" << "JQNetworkServer::registerProcessor: processor is null";
    QTest::newRow("no offered slot") << "bad" << "JQNetworkServer::registerProcessor: no available slots in processor:";
    QTest::newRow("same action twice") << "clash" << "JQNetworkServer::registerProcessor: double register: \"echoBytes\"";
    QTest::newRow("after begin") << "late" << "JQNetworkServer::registerProcessor: please use registerProcessor befor begin()";
}

void JQNetworkServerTest::registerRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, line);

    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost);
    EchoProcessor echo;
    OnlyBadSlots bad;
    Clash clash;
    if (kind != "bad") {
        // EchoProcessor's one slot that is not an action.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknow argument"));
    }

    JQNetworkProcessor *candidate = nullptr;
    if (kind == "bad") {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknow argument"));
        candidate = &bad;
    } else if (kind == "clash") {
        QVERIFY(server->registerProcessor(&echo));
        candidate = &clash;
    } else if (kind == "late") {
        QVERIFY(server->registerProcessor(&echo));
        QVERIFY(server->begin());
        candidate = &clash;
    } else {
        QVERIFY(server->registerProcessor(&echo));
    }
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(line)));
    QVERIFY(!server->registerProcessor(candidate));
    if (kind != "null" && kind != "bad") {
        // What was registered first still answers alone.
        QCOMPARE(server->availableProcessorMethodNames(), (QSet<QString>{"echoBytes", "echoMap", "withAppend", "noReply", "storeFile"}));
    }
}

void JQNetworkServerTest::processorSlotFoundByName_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVariantMap>("appendData");
    QTest::addColumn<QByteArray>("expectedReply");
    QTest::addColumn<QVariantMap>("expectedAppend");

    QTest::newRow("bytes in, bytes out") << "echoBytes" << QByteArray("\x00\x01raw", 5) << QVariantMap() << QByteArray("\x00\x01raw", 5) << QVariantMap();
    QTest::newRow("map in, map out") << "echoMap" << QByteArray(R"({"text":"hi"})") << QVariantMap()
                                     << QByteArray(R"({"seen":true,"text":"hi"})") << QVariantMap();
    QTest::newRow("appendData both ways") << "withAppend" << QByteArray(R"({"a":1})") << QVariantMap{{"k", "v"}}
                                          << QByteArray(R"({"a":1})") << QVariantMap{{"k", "v"}, {"back", 1}};
    QTest::newRow("large payload in fragments") << "echoBytes" << QByteArray(2 * 1024 * 1024 + 3, 'L') << QVariantMap()
                                                << QByteArray(2 * 1024 * 1024 + 3, 'L') << QVariantMap();
}

void JQNetworkServerTest::processorSlotFoundByName()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, payload);
    QFETCH(QVariantMap, appendData);
    QFETCH(QByteArray, expectedReply);
    QFETCH(QVariantMap, expectedAppend);

    EchoProcessor processor;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknow argument"));
    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost);
    QVERIFY(server->registerProcessor(&processor));
    QVERIFY(server->begin());

    auto client = startedClient();
    Outcomes outcomes;
    QVERIFY(client->sendPayloadData("127.0.0.1", server->serverPort(), action, payload, appendData,
                                    outcomes.succeed(), outcomes.fail()) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.replyCount(), 1, 5000);
    const auto reply = outcomes.replies.first();
    QCOMPARE(reply->payloadData(), expectedReply);
    QCOMPARE(reply->appendData(), expectedAppend);
    // Replies carry no action and answer under the request's randomFlag.
    QCOMPARE(reply->targetActionFlag(), QString());
    QVERIFY(reply->randomFlag() >= 1 && reply->randomFlag() <= 999999999);
    QCOMPARE(outcomes.failureCount(), 0);
}

void JQNetworkServerTest::unmatchedActionIsDropped()
{
    EchoProcessor processor;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknow argument"));
    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost);
    QVERIFY(server->registerProcessor(&processor));
    QVERIFY(server->begin());

    auto client = startedClient(false, 200);
    Outcomes outcomes;
    QVERIFY(client->sendPayloadData("127.0.0.1", server->serverPort(), "noSuchAction", "x", {},
                                    outcomes.succeed(), outcomes.fail()) != 0);
    // A slot without a send parameter runs but answers nothing either.
    QVERIFY(client->sendPayloadData("127.0.0.1", server->serverPort(), "noReply", "x", {},
                                    outcomes.succeed(), outcomes.fail()) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.failureCount(), 2, 5000);
    QCOMPARE(outcomes.replyCount(), 0);
    QCOMPARE(processor.noReplyCount.load(), 1);
}

void JQNetworkServerTest::fileReachesProcessorSlot()
{
    QTemporaryDir dir;
    EchoProcessor processor;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknow argument"));
    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost, true);
    server->connectSettings()->setFilePathProviderToDir(dir.filePath("received"));
    server->connectSettings()->maxFragmentSize = 4096;
    QVERIFY(server->registerProcessor(&processor));
    QVERIFY(server->begin());

    QFile source(dir.filePath("payload.dat"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int i = 0; i < 50000; ++i) {
        content += static_cast<char>(i % 251);
    }
    source.write(content);
    source.close();

    auto client = JQNetworkClient::createClient(true);
    client->connectSettings()->maxFragmentSize = 4096;
    client->begin();
    Outcomes outcomes;
    QVERIFY(client->sendFileData("127.0.0.1", server->serverPort(), "storeFile", QFileInfo(source.fileName()), {},
                                 outcomes.succeed(), outcomes.fail()) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.replyCount(), 1, 5000);
    const QVariantMap reply = QJsonDocument::fromJson(outcomes.replies.first()->payloadData()).object().toVariantMap();
    QCOMPARE(reply.value("path").toString(), dir.filePath("received/payload.dat"));
    QCOMPARE(reply.value("size").toLongLong(), qint64(content.size()));
    QFile landed(dir.filePath("received/payload.dat"));
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCOMPARE(landed.readAll(), content);
}

void JQNetworkServerTest::serverWithoutProcessorsUsesCallback()
{
    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost);
    std::atomic<int> calls{0};
    server->serverSettings()->packageReceivedCallback = [&calls](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        ++calls;
        connect->replyPayloadData(package->randomFlag(), package->payloadData().toUpper(), {});
    };
    QVERIFY(server->begin());

    auto client = startedClient();
    Outcomes outcomes;
    QVERIFY(client->sendPayloadData("127.0.0.1", server->serverPort(), QString(), "quiet", {},
                                    outcomes.succeed(), outcomes.fail()) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.replyCount(), 1, 5000);
    QCOMPARE(outcomes.replies.first()->payloadData(), QByteArray("QUIET"));
    QCOMPARE(calls.load(), 1);
    QVERIFY(client->containsConnect("127.0.0.1", server->serverPort()));
}

void JQNetworkServerTest::clientNeedsBegin()
{
    auto client = JQNetworkClient::createClient();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^JQNetworkClient::sendPayloadData: this client need to begin: JQNetworkClient"));
    QCOMPARE(client->sendPayloadData("127.0.0.1", 1, "a", "b", {}), 0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^JQNetworkClient::sendFileData: this client need to begin:"));
    QCOMPARE(client->sendFileData("127.0.0.1", 1, "a", QFileInfo("/etc/hostname"), {}), 0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^JQNetworkClient::waitForCreateConnect: this client need to begin:"));
    QVERIFY(!client->waitForCreateConnect("127.0.0.1", 1, 10));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^JQNetworkClient::containsConnect: this client need to begin:"));
    QVERIFY(!client->containsConnect("127.0.0.1", 1));
}

void JQNetworkServerTest::waitForCreateConnect()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    auto client = startedClient();
    QElapsedTimer timer;
    timer.start();
    // Only a successful connection ends the wait early.
    QVERIFY(!client->waitForCreateConnect("127.0.0.1", closedPort, 300));
    QVERIFY(timer.elapsed() >= 290);

    auto server = JQNetworkServer::createServer(0, QHostAddress::LocalHost);
    server->serverSettings()->packageReceivedCallback = [](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &) {};
    QVERIFY(server->begin());
    QVERIFY(client->waitForCreateConnect("127.0.0.1", server->serverPort(), 3000));
    QVERIFY(client->containsConnect("127.0.0.1", server->serverPort()));
    QVERIFY(client->getConnect("127.0.0.1", server->serverPort()));
}

void JQNetworkServerTest::connectionCaps()
{
    auto server = pongServer([](JQNetworkServerSettings &settings) {
        settings.maxConnectionsPerAddress = 2;
        settings.maxConnections = 3;
    });
    QVERIFY(server);
    const quint16 port = server->serverPort();

    // Two from one address are served, a third from it is closed at once.
    RawClient a1, a2, a3;
    QVERIFY(a1.connectTo(port) && a1.roundTrip());
    QVERIFY(a2.connectTo(port) && a2.roundTrip());
    QVERIFY(a3.connectTo(port));
    QVERIFY(a3.closedByServer());
    QVERIFY(a1.roundTrip());

    // Another address still gets in, up to the total.
    RawClient b1, b2;
    QVERIFY(b1.connectTo(port, "127.0.0.2") && b1.roundTrip());
    QVERIFY(b2.connectTo(port, "127.0.0.2"));
    QVERIFY(b2.closedByServer());

    // A place freed is taken again.
    a1.socket.abort();
    RawClient b3;
    QVERIFY(QTest::qWaitFor([&]() {
        b3.socket.abort();
        return b3.connectTo(port, "127.0.0.2") && b3.roundTrip();
    }, 5000));
}

void JQNetworkServerTest::idleConnectionsClosed()
{
    auto server = pongServer([](JQNetworkServerSettings &settings) { settings.idleConnectionTimeout = 300; });
    QVERIFY(server);

    RawClient idle, busy;
    QVERIFY(idle.connectTo(server->serverPort()));
    QVERIFY(busy.connectTo(server->serverPort()));
    QElapsedTimer timer;
    timer.start();
    // The busy one exchanges a package every 100 ms and stays.
    while (timer.elapsed() < 1200) {
        QVERIFY(busy.roundTrip());
        QTest::qWait(100);
    }
    QVERIFY(idle.closedByServer(2000));
    QVERIFY(busy.roundTrip());
}

void JQNetworkServerTest::acceptingPausesWithoutDescriptors()
{
    auto server = pongServer([](JQNetworkServerSettings &settings) {
        settings.maxConnectionsPerAddress = -1;
        settings.maxConnections = -1;
    });
    QVERIFY(server);
    const quint16 port = server->serverPort();

    // Another process (its own descriptors) opens 30 connections once told
    // to; it only makes system calls, as a child of a threaded process must.
    int go[2];
    QCOMPARE(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char byte;
        if (::read(go[0], &byte, 1) == 1) {
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int i = 0; i < 30; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
            }
        }
        for (;;) {
            ::pause();
        }
    }
    QVERIFY(child > 0);

    // This process keeps only a few descriptors: the server runs out of them
    // with connections still waiting in its backlog. It must not spin on
    // them.
    rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int inUse = QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(inUse + 12);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));

    QTest::qWait(800);
    auto cpuMs = []() {
        rusage usage = {};
        ::getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double before = cpuMs();
    QTest::qWait(1000);
    const double busy = cpuMs() - before;

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(go[0]);
    ::close(go[1]);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY2(busy < 300, qPrintable(QStringLiteral("%1 ms of CPU in one second without descriptors").arg(busy)));

    // Once there are descriptors again, it accepts again.
    RawClient late;
    QVERIFY(QTest::qWaitFor([&]() {
        late.socket.abort();
        return late.connectTo(port) && late.roundTrip();
    }, 5000));
}

QTEST_GUILESS_MAIN(JQNetworkServerTest)
#include "jqnetworkservertest.moc"
