// Two peer managers in one process, each with a simulated clipboard of its
// own, connected over loopback: what moves when, in both push modes, and what
// never moves.

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardmgr.h"
#include "clipboard/koleclipboardmsgserver.h"
#include "clipboard/kolepastekit.h"
#include "clipboard/tests/clipboardtestsupport.h"
#include "platform/clipboard/clipboard_sim.h"

namespace {

// One computer: its clipboard, its manager, and what its message server
// took from the peer.
struct Side
{
    std::unique_ptr<platform::Clipboard> clipboard = std::make_unique<platform::SimClipboard>();
    std::unique_ptr<KOLEClipboardMgr> manager;
    QAtomicInt received;
    KOLEClipboardSettings settings;

    void start(const KOLEClipboardSettings &s, KOLECLipboardType type, bool begin = true)
    {
        settings = s;
        manager.reset(new KOLEClipboardMgr(s, type, clipboard.get()));
        QObject::connect(manager->messageServer(), &KOLEClipboardMsgServer::sigSetClipboardToText, [this]() { received.ref(); });
        QObject::connect(manager->messageServer(), &KOLEClipboardMsgServer::sigSetClipboardToImage, [this]() { received.ref(); });
        QObject::connect(manager->messageServer(), &KOLEClipboardMsgServer::sigSetClipboardToFiles, [this]() { received.ref(); });
        if (begin) {
            manager->begin();
        }
    }

    // Plays "another program copied this".
    void copy(QMimeData *data) { clipboard->setMimeData(data); }
    void copyText(const QString &text)
    {
        auto *data = new QMimeData;
        data->setText(text);
        copy(data);
    }
    QString text() const { return clipboard->mimeData() ? clipboard->mimeData()->text() : QString(); }
    QImage image() const
    {
        return clipboard->mimeData() ? qvariant_cast<QImage>(clipboard->mimeData()->imageData()).convertToFormat(QImage::Format_ARGB32) : QImage();
    }
};

QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, 128 + (x & 0x7F)));
        }
    }
    return image;
}

// How long the tests wait to be sure that nothing arrives.
constexpr int kQuietMs = 300;

} // namespace

class KOLEClipboardMgrTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pushEveryChange_data();
    void pushEveryChange();
    void holdUntilPushed();
    void holdWithNothingHeld();
    void pushModeHoldsNothing();
    void notRunningTakesNothing();
    void secretsStayHere();
    void receivedContentIsNotHeld();
    void oversizedItemsStayHere();
    void fileRequestsServeOnlyTheAsker();
    void busyClientsStartNoTransfer();

private:
    void startPair(KOLECLipboardType typeA, KOLECLipboardType typeB, qint64 maxItemBytes = KOLEClipboardSettings::kDefaultMaxItemBytes);

    QTemporaryDir temp_;
    std::unique_ptr<Side> a_;
    std::unique_ptr<Side> b_;
};

void KOLEClipboardMgrTest::initTestCase()
{
    QVERIFY(temp_.isValid());
    qputenv("TMPDIR", temp_.path().toUtf8());
}

void KOLEClipboardMgrTest::init()
{
    a_.reset(new Side);
    b_.reset(new Side);
}

void KOLEClipboardMgrTest::cleanup()
{
    a_.reset();
    b_.reset();
}

void KOLEClipboardMgrTest::startPair(KOLECLipboardType typeA, KOLECLipboardType typeB, qint64 maxItemBytes)
{
    const quint16 portA = freePort();
    const quint16 portB = freePort();
    KOLEClipboardSettings settingsA{"127.0.0.1", portA, 34333, "127.0.0.1", portB, 34333};
    KOLEClipboardSettings settingsB{"127.0.0.1", portB, 34333, "127.0.0.1", portA, 34333};
    settingsA.maxItemBytes = settingsB.maxItemBytes = maxItemBytes;
    a_->start(settingsA, typeA);
    b_->start(settingsB, typeB);
    QCOMPARE(a_->manager->messageServer()->listenPort(), portA);
    QCOMPARE(b_->manager->messageServer()->listenPort(), portB);
}

void KOLEClipboardMgrTest::pushEveryChange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fromB");

    for (bool fromB : {false, true}) {
        const char *direction = fromB ? "B to A" : "A to B";
        QTest::newRow(qPrintable(QStringLiteral("ASCII text, %1").arg(direction))) << "ascii" << fromB;
        QTest::newRow(qPrintable(QStringLiteral("Chinese text, %1").arg(direction))) << "chinese" << fromB;
        QTest::newRow(qPrintable(QStringLiteral("1 MiB text, %1").arg(direction))) << "large" << fromB;
        QTest::newRow(qPrintable(QStringLiteral("image, %1").arg(direction))) << "image" << fromB;
        QTest::newRow(qPrintable(QStringLiteral("files, %1").arg(direction))) << "files" << fromB;
    }
}

void KOLEClipboardMgrTest::pushEveryChange()
{
    QFETCH(QString, kind);
    QFETCH(bool, fromB);
    startPair(KOLECLipboardPushEveryChange, KOLECLipboardPushEveryChange);
    Side &from = fromB ? *b_ : *a_;
    Side &to = fromB ? *a_ : *b_;

    if (kind == "ascii" || kind == "chinese" || kind == "large") {
        const QString text = kind == "ascii" ? QStringLiteral("plain ASCII text")
                           : kind == "chinese" ? QString::fromUtf8("中文剪贴板内容")
                           : QString(1 << 20, QLatin1Char('L'));
        from.copyText(text);
        QTRY_COMPARE_WITH_TIMEOUT(to.text(), text, 10000);
    } else if (kind == "image") {
        const QImage image = testImage(300, 200);
        auto *data = new QMimeData;
        data->setImageData(image);
        from.copy(data);
        QTRY_COMPARE_WITH_TIMEOUT(to.image(), image, 10000);
    } else {
        const QString folder = temp_.path() + "/copied";
        QVERIFY(QDir().mkpath(folder + "/inner"));
        QFile file(folder + "/inner/f.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("12345");
        file.close();
        from.copy(platform::createFileListMimeData({folder}));
        QTRY_COMPARE_WITH_TIMEOUT(to.manager->watcher()->currentFiles().list.size(), 3, 10000);
        const KClipboardFiles files = to.manager->watcher()->currentFiles();
        QCOMPARE(files.basePath, temp_.path());
        QCOMPARE(files.list[2].relativePath + "/" + files.list[2].fileName, QStringLiteral("/copied/inner/f.txt"));
        QCOMPARE(files.list[2].fileSize(), quint64(5));
        QCOMPARE(from.manager->announcedFiles().list.size(), 3);
    }

    // What the receiving side put on its clipboard does not come back.
    QTest::qWait(kQuietMs);
    QCOMPARE(from.received.loadAcquire(), 0);
    QCOMPARE(to.received.loadAcquire(), 1);
}

void KOLEClipboardMgrTest::holdUntilPushed()
{
    startPair(KOLECLipboardHoldUntilPushed, KOLECLipboardPushEveryChange);
    a_->copyText("first, replaced");
    auto *data = new QMimeData;
    data->setImageData(testImage(40, 30));
    a_->copy(data);
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 0);

    QVERIFY(!a_->manager->sendClipboard());
    QTRY_COMPARE(b_->image(), testImage(40, 30));
    QVERIFY(!a_->manager->sendClipboard());
    QVERIFY(!a_->manager->sendClipboard("127.0.0.1", b_->settings.localMsgPort));
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 1);

    // A new change is held again, then sent to the address given.
    a_->copyText("second");
    QVERIFY(!a_->manager->sendClipboard("127.0.0.1", b_->settings.localMsgPort));
    QTRY_COMPARE(b_->text(), QStringLiteral("second"));
}

void KOLEClipboardMgrTest::holdWithNothingHeld()
{
    startPair(KOLECLipboardHoldUntilPushed, KOLECLipboardHoldUntilPushed);
    QVERIFY(!a_->manager->sendClipboard("127.0.0.1", b_->settings.localMsgPort));
    QVERIFY(!a_->manager->sendClipboard());
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 0);
}

void KOLEClipboardMgrTest::pushModeHoldsNothing()
{
    startPair(KOLECLipboardPushEveryChange, KOLECLipboardPushEveryChange);
    a_->copyText("one");
    QTRY_COMPARE(b_->text(), QStringLiteral("one"));
    a_->copyText("two");
    QTRY_COMPARE(b_->text(), QStringLiteral("two"));
    QVERIFY(!a_->manager->sendClipboard());
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 2);
}

void KOLEClipboardMgrTest::notRunningTakesNothing()
{
    const quint16 portA = freePort();
    const quint16 portB = freePort();
    a_->start({"127.0.0.1", portA, 34333, "127.0.0.1", portB, 34333}, KOLECLipboardPushEveryChange);
    b_->start({"127.0.0.1", portB, 34333, "127.0.0.1", portA, 34333}, KOLECLipboardPushEveryChange, false);
    b_->copyText("B's own");

    a_->copyText("before begin");
    QTRY_COMPARE(b_->received.loadAcquire(), 1);
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->text(), QStringLiteral("B's own"));

    QVERIFY(b_->manager->begin());
    a_->copyText("while running");
    QTRY_COMPARE(b_->text(), QStringLiteral("while running"));

    QVERIFY(b_->manager->stop());
    a_->copyText("after stop");
    QTRY_COMPARE(b_->received.loadAcquire(), 3);
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->text(), QStringLiteral("while running"));
}

void KOLEClipboardMgrTest::secretsStayHere()
{
    startPair(KOLECLipboardPushEveryChange, KOLECLipboardPushEveryChange);
    auto *secret = new QMimeData;
    secret->setText("hunter2");
    secret->setData("x-kde-passwordManagerHint", "secret");
    a_->copy(secret);
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 0);

    // Held mode: a secret copied after a text leaves nothing to push.
    cleanup();
    init();
    startPair(KOLECLipboardHoldUntilPushed, KOLECLipboardPushEveryChange);
    a_->copyText("ordinary");
    secret = new QMimeData;
    secret->setText("hunter2");
    secret->setData("x-kde-passwordManagerHint", "secret");
    a_->copy(secret);
    QVERIFY(!a_->manager->sendClipboard());
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 0);
}

void KOLEClipboardMgrTest::receivedContentIsNotHeld()
{
    startPair(KOLECLipboardHoldUntilPushed, KOLECLipboardHoldUntilPushed);
    a_->copyText("A's old change");
    b_->copyText("B's change");
    QVERIFY(!b_->manager->sendClipboard());
    QTRY_COMPARE(a_->text(), QStringLiteral("B's change"));
    // A's clipboard now holds B's text: nothing of A's is left to push, and
    // B's text is not pushed back.
    QVERIFY(!a_->manager->sendClipboard());
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 0);
    QCOMPARE(b_->text(), QStringLiteral("B's change"));
}

void KOLEClipboardMgrTest::oversizedItemsStayHere()
{
    startPair(KOLECLipboardPushEveryChange, KOLECLipboardPushEveryChange, 1000);
    a_->copyText(QString(1001, QLatin1Char('x')));
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 0);
    a_->copyText(QString(1000, QLatin1Char('y')));
    QTRY_COMPARE(b_->text(), QString(1000, QLatin1Char('y')));
    auto *data = new QMimeData;
    data->setImageData(testImage(200, 200));   // far more than 1000 bytes as PNG
    a_->copy(data);
    QTest::qWait(kQuietMs);
    QCOMPARE(b_->received.loadAcquire(), 1);
}

void KOLEClipboardMgrTest::fileRequestsServeOnlyTheAsker()
{
    const QString folder = temp_.path() + "/offered";
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + "/data.bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray contents(300000, 'd');
    file.write(contents);
    file.close();
    QFile other(temp_.path() + "/not-offered.txt");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    startPair(KOLECLipboardPushEveryChange, KOLECLipboardPushEveryChange);
    a_->copy(platform::createFileListMimeData({folder}));
    QTRY_COMPARE(b_->manager->watcher()->currentFiles().list.size(), 2);

    // B's file channel: a file server of the test's own.
    RecordingServer fileServer(true, temp_.path() + "/received");
    KOLEClipboardSettings paste = b_->settings;
    paste.localFilePort = fileServer.port();
    KOLEClipboardClient channel(paste);
    QVERIFY(channel.sendRequireFile(folder + "/../not-offered.txt"));
    QVERIFY(channel.sendRequireFile(temp_.path() + "/not-offered.txt"));
    QVERIFY(channel.sendRequireFile(folder + "/data.bin"));
    QVERIFY(fileServer.waitForMessages(1, 10000));
    const ReceivedMessage message = fileServer.messages().first();
    QCOMPARE(message.action, QStringLiteral("sendFile"));
    QCOMPARE(message.fileName, QStringLiteral("data.bin"));
    QCOMPARE(message.fileContents, contents);
    QTest::qWait(kQuietMs);
    QCOMPARE(fileServer.messages().size(), 1);
}

void KOLEClipboardMgrTest::busyClientsStartNoTransfer()
{
    QFile file(temp_.path() + "/busy.bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    startPair(KOLECLipboardPushEveryChange, KOLECLipboardPushEveryChange);
    a_->copy(platform::createFileListMimeData({file.fileName()}));
    QTRY_COMPARE(b_->received.loadAcquire(), 1);

    // A receiver that accepts connections and never answers keeps each
    // transfer (and its client) busy.
    QTcpServer blackHole;
    QVERIFY(blackHole.listen(QHostAddress::LocalHost));
    const QByteArray request = compact({{"filePath", file.fileName()}, {"ip", "127.0.0.1"}, {"port", blackHole.serverPort()}});
    QList<QTcpSocket *> accepted;
    for (int i = 0; i < 6; ++i) {
        const RawReply reply = sendRaw(a_->settings.localMsgPort, "requireFile", request);
        QVERIFY(reply.replied);
        QTest::qWait(100);
        while (QTcpSocket *socket = blackHole.nextPendingConnection()) {
            accepted << socket;
        }
        QCOMPARE(accepted.size(), qMin(i + 1, 5));
    }
    // The manager ends with its transfers still waiting.
}

QTEST_MAIN(KOLEClipboardMgrTest)
#include "koleclipboardmgrtest.moc"
