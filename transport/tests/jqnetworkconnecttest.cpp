#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"

namespace {

// randomFlags the connection under test hands out; the raw peer uses flags
// above this range, so its packages count as started by the peer.
constexpr qint32 kOwnMin = 1;
constexpr qint32 kOwnMax = 999999999;
constexpr qint32 kPeerFlag = 1000000005;

QByteArray forgedFilePackage(qint32 randomFlag, const QJsonObject &meta, const QByteArray &payload)
{
    const QByteArray metaData = QJsonDocument(meta).toJson(QJsonDocument::Compact);
    QByteArray result(24, '\0');
    uchar *head = reinterpret_cast<uchar *>(result.data());
    head[0] = 0x7D;
    head[1] = 3;
    qToLittleEndian<qint32>(randomFlag, head + 2);
    head[6] = 1;
    qToLittleEndian<qint32>(metaData.size(), head + 7);
    qToLittleEndian<qint32>(metaData.size(), head + 11);
    head[15] = 1;
    qToLittleEndian<qint32>(payload.size(), head + 16);
    qToLittleEndian<qint32>(payload.size(), head + 20);
    return result + metaData + payload;
}

// A first fragment of a payload from the peer, compressed when asked: the
// block is qCompress() output of the fragment.
QByteArray peerFragment(qint32 randomFlag, qint32 total, const QByteArray &fragment, bool compressed)
{
    const QByteArray block = compressed ? qCompress(fragment, 9) : fragment;
    QByteArray result(24, '\0');
    uchar *head = reinterpret_cast<uchar *>(result.data());
    head[0] = 0x7D;
    head[1] = 1;
    qToLittleEndian<qint32>(randomFlag, head + 2);
    head[6] = 1;
    qToLittleEndian<qint32>(-1, head + 7);
    qToLittleEndian<qint32>(-1, head + 11);
    head[15] = compressed ? 2 : 1;
    qToLittleEndian<qint32>(total, head + 16);
    qToLittleEndian<qint32>(block.size(), head + 20);
    return result + block;
}

QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray result(size, Qt::Uninitialized);
    for (auto &byte : result) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return result;
}

// A payload from the peer sent behind other packages: once it has arrived,
// everything before it has been handled.
QByteArray probe()
{
    return JQNetworkPackage::createPackagesFromPayloadData("act", "probe", {}, kPeerFlag + 999, -1, false).first()->toRawData();
}

QJsonObject fileMeta(const QString &fileName, double fileSize, int permissions = 0x6600)
{
    QJsonObject meta;
    meta.insert("targetActionFlag", "");
    meta.insert("appendData", QJsonObject());
    meta.insert("fileName", fileName);
    meta.insert("fileSize", fileSize);
    if (permissions >= 0) {
        meta.insert("filePermissions", permissions);
    }
    return meta;
}

mode_t processUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A listener that only hands out accepted descriptors, for the incoming side.
class DescriptorServer : public QTcpServer
{
public:
    QList<qintptr> descriptors;

protected:
    void incomingConnection(qintptr socketDescriptor) override { descriptors << socketDescriptor; }
};

// One connection under test, living in the test's thread, with every
// callback recorded.
struct Side
{
    JQNetworkConnectSettingsSharedPointer settings{new JQNetworkConnectSettings};
    JQNetworkConnectSharedPointer connect;
    QObject context;

    QList<JQNetworkPackageSharedPointer> received;
    QList<QList<qint64>> sending;
    QList<QList<qint64>> receiving;
    QList<JQNetworkPackageSharedPointer> replies;
    int replyFailures = 0;
    int connectErrors = 0;
    int remoteClosed = 0;
    int readyToDelete = 0;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)> onReceived;

    Side()
    {
        settings->ownRandomFlagMin = kOwnMin;
        settings->ownRandomFlagMax = kOwnMax;
        settings->slowConnectThreshold = -1;
        settings->replyWaitTime = 100;
        settings->connectToHostWaitTime = 3000;
        settings->connectToHostErrorCallback = [this](const JQNetworkConnectPointer &) { ++connectErrors; };
        settings->connectToHostTimeoutCallback = [](const JQNetworkConnectPointer &) {};
        settings->connectToHostSucceedCallback = [](const JQNetworkConnectPointer &) {};
        settings->remoteHostClosedCallback = [this](const JQNetworkConnectPointer &) { ++remoteClosed; };
        settings->readyToDeleteCallback = [this](const JQNetworkConnectPointer &) { ++readyToDelete; };
        settings->packageSendingCallback = [this](const JQNetworkConnectPointer &, qint32 flag, qint64 index, qint64 size, qint64 total) {
            sending << QList<qint64>{flag, index, size, total};
        };
        settings->packageReceivingCallback = [this](const JQNetworkConnectPointer &, qint32 flag, qint64 index, qint64 size, qint64 total) {
            receiving << QList<qint64>{flag, index, size, total};
        };
        settings->packageReceivedCallback = [this](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &package) {
            received << package;
            if (onReceived) {
                onReceived(c, package);
            }
        };
        settings->waitReplyPackageSucceedCallback = [](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &package,
                                                       const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeed) {
            succeed(c, package);
        };
        settings->waitReplyPackageFailCallback = [](const JQNetworkConnectPointer &c, const JQNetworkConnectPointerFunction &fail) {
            fail(c);
        };
    }

    JQNetworkConnect::RunOnConnectThreadCallback runHere()
    {
        return [this](const std::function<void()> &callback) { QMetaObject::invokeMethod(&context, callback, Qt::QueuedConnection); };
    }
    JQNetworkConnect::OnConnectCreatedCallback keep()
    {
        return [this](const JQNetworkConnectSharedPointer &created) { connect = created; };
    }
    void connectTo(quint16 port)
    {
        JQNetworkConnect::createConnect(keep(), runHere(), settings, QStringLiteral("127.0.0.1"), port);
    }
    void adopt(qintptr descriptor)
    {
        JQNetworkConnect::createConnect(keep(), runHere(), settings, descriptor);
    }

    qint32 send(const QByteArray &payload)
    {
        return connect->sendPayloadData("act", payload, {},
                                        [this](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) { replies << reply; },
                                        [this](const JQNetworkConnectPointer &) { ++replyFailures; });
    }
};

// The far end as plain socket code: writes raw bytes, reads whole packages.
struct RawPeer
{
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray buffer;

    quint16 listen()
    {
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    bool accept()
    {
        if (!QTest::qWaitFor([this]() { return server.hasPendingConnections(); }, 3000)) {
            return false;
        }
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    void write(const QByteArray &data)
    {
        socket->write(data);
        socket->flush();
    }
    QList<JQNetworkPackageSharedPointer> take()
    {
        buffer += socket->readAll();
        QList<JQNetworkPackageSharedPointer> result;
        while (JQNetworkPackage::missingBytesForPackage(buffer) == 0) {
            result << JQNetworkPackage::takePackage(buffer);
        }
        return result;
    }
    // Waits up to timeout for count packages.
    QList<JQNetworkPackageSharedPointer> waitFor(int count, int timeout = 3000)
    {
        QList<JQNetworkPackageSharedPointer> result;
        const bool complete = QTest::qWaitFor([&]() {
            result << take();
            return result.size() >= count;
        }, timeout);
        Q_UNUSED(complete); // callers compare the count themselves
        return result;
    }
};

} // namespace

class JQNetworkConnectTest : public QObject
{
    Q_OBJECT

private slots:
    void fragmentsLeaveOnlyOnRequest();
    void corruptStreamResynchronises_data();
    void corruptStreamResynchronises();
    void replyTimeoutFailsTheCallback();
    void ownRangeBoundary();
    void fileIntoUncreatableFolder();
    void receivedFileNames_data();
    void receivedFileNames();
    void fileAndRepliesBetweenConnections();
    void droppedMidTransfer();
    void fragmentsThatNeverComplete();
    void refusedConnection();
    void pendingReplyFailsWhenPeerCloses();
    void compressionChoice_data();
    void compressionChoice();
    void fragmentsOnTheWire_data();
    void fragmentsOnTheWire();
    void receiverAsksOncePerFragment_data();
    void receiverAsksOncePerFragment();
    void receiveBounds_data();
    void receiveBounds();
    void receiveBoundSharedByConnections();
    void receivedFileTargets_data();
    void receivedFileTargets();
};

void JQNetworkConnectTest::fragmentsLeaveOnlyOnRequest()
{
    RawPeer peer;
    Side side;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    const QByteArray payload = QByteArray(3 * 1024 * 1024, 'a') + QByteArray(1, 'z');
    const QByteArray exact = payload.left(3 * 1024 * 1024);
    const qint32 randomFlag = side.send(exact);
    QVERIFY(randomFlag >= kOwnMin);

    QByteArray joined;
    for (int fragment = 0; fragment < 3; ++fragment) {
        if (fragment > 0) {
            // Nothing more leaves until the peer asks for it.
            QTest::qWait(50);
            QCOMPARE(peer.take().size(), 0);
            peer.write(JQNetworkPackage::createDataRequestPackage(randomFlag)->toRawData());
        }
        const auto packages = peer.waitFor(1);
        QCOMPARE(packages.size(), 1);
        QCOMPARE(packages[0]->randomFlag(), randomFlag);
        QCOMPARE(packages[0]->payloadDataTotalSize(), exact.size());
        joined += packages[0]->payloadData();
    }
    QCOMPARE(joined, exact);
    QCOMPARE(side.sending, (QList<QList<qint64>>{{randomFlag, 0, 1048576, 3145728},
                                                 {randomFlag, 1048576, 1048576, 3145728},
                                                 {randomFlag, 2097152, 1048576, 3145728}}));

    // A request for a fragment that does not exist changes nothing.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("JQNetworkConnect::onTcpSocketReadyRead: no contains randonFlag: %1").arg(randomFlag)));
    peer.write(JQNetworkPackage::createDataRequestPackage(randomFlag)->toRawData());
    QTest::ignoreMessage(QtDebugMsg, "JQNetworkConnect::onTcpSocketReadyRead: Not contains file, randomFlag: 777");
    peer.write(JQNetworkPackage::createFileDataRequestPackage(777)->toRawData());
    // A package behind the two requests shows they have been handled.
    peer.write(JQNetworkPackage::createPackagesFromPayloadData("act", "probe", {}, kPeerFlag, -1, false).first()->toRawData());
    QTRY_COMPARE(side.received.size(), 1);
    QCOMPARE(peer.take().size(), 0);
    QVERIFY(!side.connect->isAbandonTcpSocket());
}

void JQNetworkConnectTest::corruptStreamResynchronises_data()
{
    QTest::addColumn<QByteArray>("garbage");

    QRandomGenerator generator(7);
    QByteArray noise(4096, Qt::Uninitialized);
    for (auto &byte : noise) {
        byte = static_cast<char>(generator.bounded(256));
    }
    QByteArray marks(2000, static_cast<char>(0x7D));
    QByteArray badBlock = qCompress(QByteArray(1000, 'x'), 4);
    qToBigEndian<quint32>(0x7FFFFFFF, badBlock.data());
    QByteArray forged(24, '\0');
    forged[0] = 0x7D;
    forged[1] = 1;
    qToLittleEndian<qint32>(kPeerFlag + 1, forged.data() + 2);
    forged[6] = 1;
    qToLittleEndian<qint32>(-1, forged.data() + 7);
    qToLittleEndian<qint32>(-1, forged.data() + 11);
    forged[15] = 2;
    qToLittleEndian<qint32>(1000, forged.data() + 16);
    qToLittleEndian<qint32>(badBlock.size(), forged.data() + 20);

    QTest::newRow("one zero byte") << QByteArray(1, '\0');
    QTest::newRow("one head mark") << QByteArray(1, static_cast<char>(0x7D));
    QTest::newRow("4 KiB of noise") << noise;
    QTest::newRow("2000 head marks") << marks;
    QTest::newRow("package with a forged compressed length") << forged + badBlock;
}

void JQNetworkConnectTest::corruptStreamResynchronises()
{
    QFETCH(QByteArray, garbage);

    RawPeer peer;
    Side side;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    const auto package = JQNetworkPackage::createPackagesFromPayloadData("act", "after the garbage", {}, kPeerFlag, -1, false).first();
    peer.write(garbage + package->toRawData());
    QTRY_COMPARE(side.received.size(), 1);
    QCOMPARE(side.received[0]->payloadData(), QByteArray("after the garbage"));
    QCOMPARE(side.received[0]->targetActionFlag(), QStringLiteral("act"));
    QVERIFY(!side.connect->isAbandonTcpSocket());
}

void JQNetworkConnectTest::replyTimeoutFailsTheCallback()
{
    RawPeer peer;
    Side side;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    QElapsedTimer timer;
    timer.start();
    QVERIFY(side.send("hello") != 0);
    QTRY_COMPARE_WITH_TIMEOUT(side.replyFailures, 1, 5000);
    QVERIFY(timer.elapsed() >= side.settings->replyWaitTime);
    QCOMPARE(side.replies.size(), 0);
    // The request did leave.
    QCOMPARE(peer.take().size(), 1);
}

void JQNetworkConnectTest::ownRangeBoundary()
{
    RawPeer peer;
    Side side;
    side.settings->ownRandomFlagMin = 1;
    side.settings->ownRandomFlagMax = 3;
    side.settings->replyWaitTime = 30000;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    QList<qint32> flags;
    for (int i = 0; i < 4; ++i) {
        flags << side.send("x");
    }
    // The top of the range is handed out, then the counter starts again.
    QCOMPARE(flags, (QList<qint32>{1, 2, 3, 1}));

    // A package under the top flag answers our send; one just above it was
    // started by the peer.
    peer.write(JQNetworkPackage::createPackagesFromPayloadData(QString(), "reply to 3", {}, 3, -1, false).first()->toRawData());
    peer.write(JQNetworkPackage::createPackagesFromPayloadData("act", "from the peer", {}, 4, -1, false).first()->toRawData());
    QTRY_COMPARE(side.received.size(), 1);
    QTRY_COMPARE(side.replies.size(), 1);
    QCOMPARE(side.replies[0]->payloadData(), QByteArray("reply to 3"));
    QCOMPARE(side.received[0]->payloadData(), QByteArray("from the peer"));
}

void JQNetworkConnectTest::fileIntoUncreatableFolder()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = dir.filePath("blocker/sub");

    RawPeer peer;
    Side side;
    side.settings->setFilePathProviderToDir(target);
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    const QString filePath = target + "/note.txt";
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("JQNetworkConnect::onFileDataTransportPackageReceived: mkpath error, filePath: \"%1\"").arg(filePath)));
    peer.write(forgedFilePackage(kPeerFlag, fileMeta("note.txt", 5), "hello"));
    peer.write(probe());
    QTRY_COMPARE(side.received.size(), 1);
    QCOMPARE(side.received[0]->payloadData(), QByteArray("probe"));
    QVERIFY(!QFile::exists(filePath));
    QVERIFY(!side.connect->isAbandonTcpSocket());
}

void JQNetworkConnectTest::receivedFileNames_data()
{
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<double>("fileSize");
    QTest::addColumn<QString>("landsAs");
    QTest::addColumn<int>("permissions"); // -1: the package carries none

    QTest::newRow("plain name") << "a.txt" << 5.0 << "a.txt" << 0x6600;
    QTest::newRow("parent escape keeps the last component") << "../escape.txt" << 5.0 << "escape.txt" << 0x6600;
    QTest::newRow("absolute path keeps the last component") << "/tmp/abs.txt" << 5.0 << "abs.txt" << 0x6600;
    QTest::newRow("dot dot refused") << ".." << 5.0 << "" << 0x6600;
    QTest::newRow("dot refused") << "." << 5.0 << "" << 0x6600;
    QTest::newRow("only dots refused") << "..." << 5.0 << "" << 0x6600;
    QTest::newRow("empty refused") << "" << 5.0 << "" << 0x6600;
    QTest::newRow("newline refused") << "a\nb.txt" << 5.0 << "" << 0x6600;
    QTest::newRow("leading tilde refused") << "~user" << 5.0 << "" << 0x6600;
    QTest::newRow("more than any disk refused") << "huge.bin" << 1e18 << "" << 0x6600;
    QTest::newRow("negative size refused") << "neg.bin" << -5.0 << "" << 0x6600;
    QTest::newRow("size below the bytes sent refused") << "short.bin" << 2.0 << "" << 0x6600;
    QTest::newRow("no permissions: the usual default") << "plain.txt" << 5.0 << "plain.txt" << -1;
}

void JQNetworkConnectTest::receivedFileNames()
{
    QFETCH(QString, peerName);
    QFETCH(double, fileSize);
    QFETCH(QString, landsAs);
    QFETCH(int, permissions);

    QTemporaryDir outer;
    const QString receiveDir = outer.filePath("inbox");
    RawPeer peer;
    Side side;
    side.settings->setFilePathProviderToDir(receiveDir);
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    peer.write(forgedFilePackage(kPeerFlag, fileMeta(peerName, fileSize, permissions), "hello"));
    peer.write(probe());
    QTRY_VERIFY(!side.received.isEmpty() && side.received.last()->payloadData() == "probe");
    if (landsAs.isEmpty()) {
        QCOMPARE(side.received.size(), 1);
    } else {
        QCOMPARE(side.received.size(), 2);
        QCOMPARE(side.received[0]->receivedFilePath(), receiveDir + "/" + landsAs);
    }
    const QStringList inside = QDir(receiveDir).entryList(QDir::Files);
    QCOMPARE(inside, landsAs.isEmpty() ? QStringList() : QStringList{landsAs});
    // Nothing ever lands beside the receive folder.
    QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList());
    if (!landsAs.isEmpty()) {
        QFile file(receiveDir + "/" + landsAs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
        // Owner read and write whatever the peer said; never group/other
        // write; without a word from the peer what a new file usually gets.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(file.fileName()).constData(), &status), 0);
        const mode_t expected = (permissions < 0) ? (0644 & ~processUmask()) : 0600;
        QCOMPARE(status.st_mode & 07777, expected);
    }
}

void JQNetworkConnectTest::fileAndRepliesBetweenConnections()
{
    QTemporaryDir dir;
    DescriptorServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));

    Side sender;
    sender.settings->maxFragmentSize = 1000;
    Side receiver;
    receiver.settings->maxFragmentSize = 1000;
    receiver.settings->ownRandomFlagMin = 1000000000;
    receiver.settings->ownRandomFlagMax = 1999999999;
    receiver.settings->setFilePathProviderToDir(dir.filePath("in"));
    receiver.onReceived = [](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &package) {
        if (package->packageFlag() == JQNetworkPackage::DataTransportPackage) {
            c->replyPayloadData(package->randomFlag(), package->payloadData() + "!", {{"echo", true}});
        }
    };

    sender.connectTo(listener.serverPort());
    QTRY_COMPARE(listener.descriptors.size(), 1);
    receiver.adopt(listener.descriptors.first());
    QTRY_VERIFY(sender.connect->onceConnectSucceed());
    QVERIFY(receiver.connect->onceConnectSucceed());

    // A file of 10 whole fragments and a short one.
    QByteArray content;
    for (int i = 0; i < 10005; ++i) {
        content += static_cast<char>(i * 7);
    }
    QFile source(dir.filePath("source.bin"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(content);
    source.close();

    QVERIFY(sender.connect->sendFileData("sendFile", QFileInfo(source.fileName()), {}, nullptr, nullptr) != 0);
    QTRY_COMPARE(receiver.received.size(), 1);
    QCOMPARE(receiver.received[0]->fileName(), QStringLiteral("source.bin"));
    QFile landed(receiver.received[0]->receivedFilePath());
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCOMPARE(landed.readAll(), content);
    QCOMPARE(sender.sending.size(), 11);
    QCOMPARE(sender.sending.last(), (QList<qint64>{sender.sending.last()[0], 10000, 5, 10005}));

    // A fragmented payload, answered by a fragmented reply.
    const QByteArray payload(4500, 'q');
    QVERIFY(sender.send(payload) != 0);
    QTRY_COMPARE(sender.replies.size(), 1);
    QCOMPARE(sender.replies[0]->payloadData(), payload + "!");
    QCOMPARE(sender.replies[0]->appendData().value("echo").toBool(), true);
    QCOMPARE(sender.replyFailures, 0);
}

void JQNetworkConnectTest::droppedMidTransfer()
{
    QTemporaryDir dir;
    RawPeer peer;
    Side side;
    side.settings->setFilePathProviderToDir(dir.path());
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    peer.write(forgedFilePackage(kPeerFlag, fileMeta("partial.bin", 10000), QByteArray(1000, 'p')));
    // The first fragment is on disk and the next one is asked for ...
    const auto requests = peer.waitFor(1);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0]->packageFlag(), qint8(JQNetworkPackage::FileDataRequestPackage));
    QVERIFY(QFile::exists(dir.filePath("partial.bin")));

    // ... when the peer goes away.
    peer.socket->close();
    QTRY_COMPARE(side.readyToDelete, 1);
    QCOMPARE(side.remoteClosed, 1);
    QVERIFY(!QFile::exists(dir.filePath("partial.bin")));
    QCOMPARE(side.received.size(), 0);
}

void JQNetworkConnectTest::fragmentsThatNeverComplete()
{
    RawPeer peer;
    Side side;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    // Many transfers started, none finished: only a bounded number is kept
    // (each one asked for its next fragment).
    const int started = JQNetworkConnect::maxUnfinishedReceives + 20;
    QByteArray burst;
    for (int i = 0; i < started; ++i) {
        burst += JQNetworkPackage::createPackagesFromPayloadData("act", QByteArray(100000, 'f'), {}, kPeerFlag + i, 10, false)
                     .first()->toRawData();
    }
    peer.write(burst);
    const auto requests = peer.waitFor(started, 1000);
    QCOMPARE(requests.size(), JQNetworkConnect::maxUnfinishedReceives);
    QVERIFY(!side.connect->isAbandonTcpSocket());
}

void JQNetworkConnectTest::refusedConnection()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    Side side;
    side.connectTo(closedPort);
    QTRY_COMPARE(side.readyToDelete, 1);
    QCOMPARE(side.connectErrors, 1);
    QVERIFY(!side.connect->onceConnectSucceed());
    QCOMPARE(side.connect->sendPayloadData("act", "x", {}, nullptr, nullptr), 0);
}

void JQNetworkConnectTest::pendingReplyFailsWhenPeerCloses()
{
    RawPeer peer;
    Side side;
    side.settings->replyWaitTime = 30000;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    QVERIFY(side.send("waiting") != 0);
    QCOMPARE(peer.waitFor(1).size(), 1);
    peer.socket->close();
    QTRY_COMPARE(side.replyFailures, 1);
    QCOMPARE(side.readyToDelete, 1);
}

void JQNetworkConnectTest::compressionChoice_data()
{
    QTest::addColumn<int>("slowConnectThreshold");
    QTest::addColumn<qint64>("compressMinimumBytes");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("expectedEncoding");

    QRandomGenerator generator(11);
    QByteArray noise(20000, Qt::Uninitialized);
    for (auto &byte : noise) {
        byte = static_cast<char>(generator.bounded(256));
    }
    // A threshold of 0 makes every connection count as slow.
    QTest::newRow("slow link, compressible") << 0 << qint64(1024) << QByteArray(20000, 'c') << 2;
    QTest::newRow("slow link, incompressible stays plain") << 0 << qint64(1024) << noise << 1;
    QTest::newRow("slow link, below the minimum") << 0 << qint64(1024) << QByteArray(1000, 'c') << 1;
    QTest::newRow("slow link, no minimum") << 0 << qint64(-1) << QByteArray(1000, 'c') << 2;
    QTest::newRow("compression off") << -1 << qint64(1024) << QByteArray(20000, 'c') << 1;
    QTest::newRow("fast link") << 60000 << qint64(1024) << QByteArray(20000, 'c') << 1;
}

void JQNetworkConnectTest::compressionChoice()
{
    QFETCH(int, slowConnectThreshold);
    QFETCH(qint64, compressMinimumBytes);
    QFETCH(QByteArray, payload);
    QFETCH(int, expectedEncoding);

    RawPeer peer;
    Side side;
    side.settings->slowConnectThreshold = slowConnectThreshold;
    side.settings->compressMinimumBytes = compressMinimumBytes;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    QVERIFY(side.send(payload) != 0);
    // Read the head as it is on the wire, before any uncompressing.
    QTRY_VERIFY((peer.buffer += peer.socket->readAll()).size() >= 24
                && JQNetworkPackage::missingBytesForPackage(peer.buffer) == 0);
    QCOMPARE(int(peer.buffer[15]), expectedEncoding);
    const auto package = JQNetworkPackage::takePackage(peer.buffer);
    QVERIFY(package->isCompletePackage());
    QCOMPARE(package->payloadData(), payload);
}

void JQNetworkConnectTest::fragmentsOnTheWire_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<QList<int>>("encodings");

    const int mib = 1024 * 1024;
    QTest::newRow("plain, 3 fragments and a byte") << QByteArray(3 * mib + 1, 'p') << false << QList<int>{1, 1, 1, 1};
    // (the last 5 bytes do not shrink)
    QTest::newRow("compressible") << QByteArray(2 * mib + 5, 'c') << true << QList<int>{2, 2, 1};
    QTest::newRow("incompressible") << noise(2 * mib + 5, 3) << true << QList<int>{1, 1, 1};
    // After a fragment that did not shrink the rest is not tried.
    QTest::newRow("compression given up") << noise(mib, 4) + QByteArray(2 * mib, 'z') << true << QList<int>{1, 1, 1};
}

void JQNetworkConnectTest::fragmentsOnTheWire()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, compress);
    QFETCH(QList<int>, encodings);

    RawPeer peer;
    Side side;
    side.settings->slowConnectThreshold = compress ? 0 : -1;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    const qint32 randomFlag = side.send(payload);
    QVERIFY(randomFlag != 0);
    // The fragments cut as they are asked for are the very packages the
    // wire format builds for this payload (compression aside where it was
    // given up).
    const auto expected = JQNetworkPackage::createPackagesFromPayloadData("act", payload, {}, randomFlag, 1024 * 1024, compress);
    QCOMPARE(expected.size(), encodings.size());
    QByteArray joined;
    for (int i = 0; i < encodings.size(); ++i) {
        if (i > 0) {
            peer.write(JQNetworkPackage::createDataRequestPackage(randomFlag)->toRawData());
        }
        QTRY_VERIFY((peer.buffer += peer.socket->readAll()).size() >= 24 && JQNetworkPackage::missingBytesForPackage(peer.buffer) == 0);
        QCOMPARE(int(peer.buffer[15]), encodings[i]);
        if (encodings[i] == int(expected[i]->payloadDataEncoding())) {
            QCOMPARE(peer.buffer.left(expected[i]->toRawData().size()), expected[i]->toRawData());
        }
        const auto package = JQNetworkPackage::takePackage(peer.buffer);
        joined += package->payloadData();
    }
    QCOMPARE(joined, payload);
}

void JQNetworkConnectTest::receiverAsksOncePerFragment_data()
{
    QTest::addColumn<bool>("file");
    QTest::newRow("payload") << false;
    QTest::newRow("file") << true;
}

void JQNetworkConnectTest::receiverAsksOncePerFragment()
{
    QFETCH(bool, file);

    QTemporaryDir dir;
    RawPeer peer;
    Side side;
    side.settings->setFilePathProviderToDir(dir.path());
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    // A sender that sends each fragment only when asked, and the middle one
    // in two halves: the receiver may ask for the next one as soon as a
    // fragment's head is in, but never twice for one fragment.
    const QByteArray content = noise(3000, 9);
    QList<QByteArray> fragments;
    for (int offset = 0; offset < content.size(); offset += 1000) {
        const QByteArray piece = content.mid(offset, 1000);
        if (file) {
            fragments << forgedFilePackage(kPeerFlag, offset == 0 ? fileMeta("asked.bin", 3000) : QJsonObject{{"appendData", QJsonObject()}, {"targetActionFlag", ""}}, piece);
        } else {
            fragments << JQNetworkPackage::createPackagesFromPayloadData("act", content, {}, kPeerFlag, 1000, false)[offset / 1000]->toRawData();
        }
    }
    const qint8 request = file ? JQNetworkPackage::FileDataRequestPackage : JQNetworkPackage::DataRequestPackage;
    int requests = 0;
    for (int i = 0; i < fragments.size(); ++i) {
        if (i == 1) {
            peer.write(fragments[i].left(40));
            QTest::qWait(50);
            peer.write(fragments[i].mid(40));
        } else {
            peer.write(fragments[i]);
        }
        if (i + 1 < fragments.size()) {
            const auto asked = peer.waitFor(1);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0]->packageFlag(), request);
            ++requests;
        }
    }
    QTRY_COMPARE(side.received.size(), 1);
    QTest::qWait(50);
    QCOMPARE(peer.take().size(), 0);
    QCOMPARE(requests, 2);
    if (file) {
        QFile landed(side.received[0]->receivedFilePath());
        QVERIFY(landed.open(QIODevice::ReadOnly));
        QCOMPARE(landed.readAll(), content);
    } else {
        QCOMPARE(side.received[0]->payloadData(), content);
    }
}

void JQNetworkConnectTest::receiveBounds_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("requests");

    // The bound of this test is 4 MiB per connection.
    const int mib = 1024 * 1024;
    const QByteArray zeros(mib, '\0');
    QByteArray bomb;
    for (int i = 0; i < 6; ++i) {
        bomb += peerFragment(kPeerFlag + i, mib + 1, zeros, true);
    }
    QByteArray three;
    for (int i = 0; i < 3; ++i) {
        three += peerFragment(kPeerFlag + i, mib + 1, zeros, true);
    }
    QByteArray held;
    for (int i = 0; i < 5; ++i) {
        held += JQNetworkPackage::createPackagesFromPayloadData("act", QByteArray(mib, 'h'), {}, kPeerFlag + i, -1, false).first()->toRawData();
    }

    // Compressed zeros are counted as what they inflate to.
    QTest::newRow("unfinished payloads of compressed zeros") << bomb << true << 3;
    QTest::newRow("unfinished payloads within the bound") << three << false << 3;
    QTest::newRow("a first fragment announcing more") << peerFragment(kPeerFlag, 64 * mib, "tiny", false) << true << 0;
    QTest::newRow("one whole package inflating to more") << peerFragment(kPeerFlag, 6 * mib, QByteArray(6 * mib, '\0'), true) << true << 0;
    // Whole packages count until whoever got them lets go (here the test
    // keeps every one).
    QTest::newRow("whole payloads the application still holds") << held << true << 0;
}

void JQNetworkConnectTest::receiveBounds()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, closes);
    QFETCH(int, requests);

    RawPeer peer;
    Side side;
    side.settings->maxReceiveBytesPerConnection = 4 * 1024 * 1024;
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    peer.write(stream);
    if (closes) {
        QTRY_COMPARE(side.readyToDelete, 1);
        // Everything the connection held for it is freed at once.
        side.received.clear();
        QCOMPARE(side.connect->receiveBytesHeld(), qint64(0));
        QCOMPARE(peer.waitFor(requests + 1, 300).size(), requests);
    } else {
        QCOMPARE(peer.waitFor(requests).size(), requests);
        QCOMPARE(side.connect->receiveBytesHeld(), qint64(requests) * (1024 * 1024 + 1));
        QVERIFY(!side.connect->isAbandonTcpSocket());
        side.connect->close();
        QCOMPARE(side.connect->receiveBytesHeld(), qint64(0));
    }
}

void JQNetworkConnectTest::receiveBoundSharedByConnections()
{
    // Two connections of one side share its total bound: what one holds is
    // missing for the other.
    const auto shared = QSharedPointer<JQNetworkReceiveBudget>::create(3 * 1024 * 1024);
    RawPeer peerA;
    RawPeer peerB;
    Side a;
    Side b;
    a.settings->receiveBudget = shared;
    b.settings->receiveBudget = shared;
    a.connectTo(peerA.listen());
    b.connectTo(peerB.listen());
    QVERIFY(peerA.accept());
    QVERIFY(peerB.accept());
    QTRY_VERIFY(a.connect->onceConnectSucceed() && b.connect->onceConnectSucceed());

    // A first fragment reserves its whole payload.
    const QByteArray mib(1024 * 1024, 'x');
    peerA.write(peerFragment(kPeerFlag, 2 * mib.size(), mib, false));
    QCOMPARE(peerA.waitFor(1).size(), 1);
    QCOMPARE(shared->used(), qint64(2 * mib.size()));
    peerB.write(peerFragment(kPeerFlag, 2 * mib.size(), mib, false));
    QTRY_COMPARE(b.readyToDelete, 1);
    QCOMPARE(a.readyToDelete, 0);
    a.connect->close();
    QCOMPARE(shared->used(), qint64(0));
}

void JQNetworkConnectTest::receivedFileTargets_data()
{
    QTest::addColumn<QString>("atTarget");
    QTest::addColumn<bool>("lands");

    QTest::newRow("a regular file is replaced") << "file" << true;
    QTest::newRow("a symbolic link to a file outside") << "symlink" << false;
    QTest::newRow("a hard link to a file outside") << "hardlink" << false;
    QTest::newRow("a FIFO (must not block)") << "fifo" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void JQNetworkConnectTest::receivedFileTargets()
{
    QFETCH(QString, atTarget);
    QFETCH(bool, lands);

    // What a local process can put at the name a received file will take.
    QTemporaryDir outer;
    const QString inbox = outer.filePath("inbox");
    QVERIFY(QDir().mkpath(inbox));
    const QString outside = outer.filePath("outside.txt");
    QFile precious(outside);
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write("precious");
    precious.close();
    const QByteArray target = QFile::encodeName(inbox + "/target.bin");
    if (atTarget == "file") {
        QFile old(inbox + "/target.bin");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    } else if (atTarget == "symlink") {
        QVERIFY(QFile::link(outside, inbox + "/target.bin"));
    } else if (atTarget == "hardlink") {
        QCOMPARE(::link(QFile::encodeName(outside).constData(), target.constData()), 0);
    } else if (atTarget == "fifo") {
        QCOMPARE(::mkfifo(target.constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(inbox + "/target.bin"));
    }

    RawPeer peer;
    Side side;
    side.settings->setFilePathProviderToDir(inbox);
    side.connectTo(peer.listen());
    QVERIFY(peer.accept());
    QTRY_VERIFY(side.connect->onceConnectSucceed());

    peer.write(forgedFilePackage(kPeerFlag, fileMeta("target.bin", 5), "EVIL!"));
    peer.write(probe());
    QTRY_VERIFY(!side.received.isEmpty() && side.received.last()->payloadData() == "probe");
    QCOMPARE(side.received.size(), lands ? 2 : 1);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious"));
    if (lands) {
        QFile landed(inbox + "/target.bin");
        QVERIFY(landed.open(QIODevice::ReadOnly));
        QCOMPARE(landed.readAll(), QByteArray("EVIL!"));
    }
    QVERIFY(!side.connect->isAbandonTcpSocket());
}

QTEST_GUILESS_MAIN(JQNetworkConnectTest)
#include "jqnetworkconnecttest.moc"
