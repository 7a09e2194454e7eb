// The clipboard messages on the wire: what the client sends and what the
// message server answers and emits, byte for byte, over loopback. Expected
// payloads and replies are written out by hand from the message formats.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardmsgserver.h"
#include "clipboard/tests/clipboardtestsupport.h"

Q_DECLARE_METATYPE(KClipboardFiles *)

namespace {

// Counts the refusal lines the message server logs.
QAtomicInt g_refusalLines;
QtMessageHandler g_previousHandler = nullptr;
void countRefusals(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("refused: not a computer that shares this mouse"))) {
        g_refusalLines.fetchAndAddOrdered(1);
    }
    g_previousHandler(type, context, message);
}

// A 2x1 RGBA PNG: one red pixel, one half-transparent blue one.
const QByteArray kTinyPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000010806000000f4227f8a0000000e49444154789c63f8cfc000420d000f7a037e"
    "77e97f970000000049454e44ae426082");
// A PNG head that declares 100000 x 100000 pixels (40 GB decoded).
const QByteArray kHugePng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d49484452000186a0000186a00806000000a8520bc80000000b49444154789c6360800100000a00017f80745e"
    "0000000049454e44ae426082");
// A 64x64 PNG whose data stops in the middle.
const QByteArray kTruncatedPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000040000000400806000000aa6971de0000000849444154789c6360a03d0000cf1fae95");

const QByteArray kSucceeded = R"({"message":"","succeed":true})";
const QByteArray kNotAllowed = R"({"message":"not allowed","succeed":false})";
const QByteArray kNotFound = R"({"message":"not found file","succeed":false})";
const QByteArray kInvalidList = R"({"message":"invalid file list","succeed":false})";

KFileInfo entry(const QString &base, const QString &relative, const QString &name, bool isDir, quint64 size, quint64 writeTicks)
{
    KFileInfo info;
    info.basePath = base;
    info.relativePath = relative;
    info.fileName = name;
    info.isDir = isDir;
    info.findData.dwFileAttributes = isDir ? 16 : 32;
    info.findData.ftCreationTime = KClipboardFileList::ticksToFileTime(writeTicks - 1);
    info.findData.ftLastAccessTime = KClipboardFileList::ticksToFileTime(writeTicks + 1);
    info.findData.ftLastWriteTime = KClipboardFileList::ticksToFileTime(writeTicks);
    info.findData.nFileSizeHigh = quint32(size >> 32);
    info.findData.nFileSizeLow = quint32(size);
    return info;
}

// Everything the message server emitted, as text, in order.
class SignalLog : public QObject
{
public:
    explicit SignalLog(KOLEClipboardMsgServer *server, const QString &folder)
    {
        connect(server, &KOLEClipboardMsgServer::sigSetClipboardToText, this, [this](const QString &text) { add("text:" + text); });
        connect(server, &KOLEClipboardMsgServer::sigSetClipboardToImage, this, [this](const QImage &image) {
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            add(QStringLiteral("image:%1x%2:%3,%4").arg(image.width()).arg(image.height())
                    .arg(argb.pixel(0, 0), 8, 16, QLatin1Char('0')).arg(argb.pixel(qMin(1, image.width() - 1), 0), 8, 16, QLatin1Char('0')));
        });
        connect(server, &KOLEClipboardMsgServer::sigSetClipboardToFiles, this, [this](const KClipboardFiles &files, const QString &ip, int port) {
            QStringList items;
            for (const KFileInfo &info : files.list) {
                items << QStringLiteral("%1|%2|%3|%4|%5|%6/%7|%8").arg(info.basePath, info.relativePath, info.fileName)
                             .arg(info.isDir).arg(info.fileSize())
                             .arg(info.findData.ftLastWriteTime.dwHighDateTime).arg(info.findData.ftLastWriteTime.dwLowDateTime)
                             .arg(info.findData.dwFileAttributes);
            }
            add(QStringLiteral("files:%1:%2:%3:[%4]").arg(ip).arg(port).arg(files.basePath, items.join(QLatin1Char(';'))));
        });
        connect(server, &KOLEClipboardMsgServer::sigDeviceArray, this, [this](const QByteArray &array) { add("array:" + array.toHex()); });
        connect(server, &KOLEClipboardMsgServer::sigSendRequireFile, this, [this, folder](const QString &ip, int port, const QString &path) {
            add(QStringLiteral("require:%1:%2:%3").arg(ip).arg(port).arg(QString(path).replace(folder, "$DIR")));
        });
    }

    QStringList entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    void add(const QString &entry) { entries_ << entry; }
    QStringList entries_;
};

} // namespace

class KClipboardMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientPayloads_data();
    void clientPayloads();
    void imagePayload();
    void requireFileEmptiesReceiveFolder();
    void serverReplies_data();
    void serverReplies();
    void refusedSender_data();
    void refusedSender();
    void sizeLimits();
    void unknownActionLeavesServerWorking();
    void decimalFields_data();
    void decimalFields();

private:
    KOLEClipboardMsgServer *startServer(qint64 maxItemBytes = KOLEClipboardSettings::kDefaultMaxItemBytes);

    QTemporaryDir temp_;
    QString tree_;   // canonical path of the folder of offered files
    std::unique_ptr<KOLEClipboardMsgServer> server_;
};

void KClipboardMessagesTest::initTestCase()
{
    QVERIFY(temp_.isValid());
    qputenv("TMPDIR", temp_.path().toUtf8());

    // C/A/x.txt, C/A/B/y.txt, links out of and inside A, and C/secret.txt.
    const QString root = QFileInfo(temp_.path()).canonicalFilePath() + "/tree";
    QVERIFY(QDir().mkpath(root + "/C/A/B"));
    for (const char *name : {"/C/A/x.txt", "/C/A/B/y.txt", "/C/secret.txt"}) {
        QFile file(root + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("contents of ") + name);
    }
    QVERIFY(QFile::link("/etc/passwd", root + "/C/A/link-out"));
    QVERIFY(QFile::link(root + "/C/secret.txt", root + "/C/A/link-up"));
    QVERIFY(QFile::link(root + "/C/A/x.txt", root + "/C/A/link-in"));
    tree_ = root;
}

KOLEClipboardMsgServer *KClipboardMessagesTest::startServer(qint64 maxItemBytes)
{
    KOLEClipboardSettings settings;
    settings.localHost = "127.0.0.1";
    settings.remoteHost = "127.0.0.1";
    settings.maxItemBytes = maxItemBytes;
    server_.reset(new KOLEClipboardMsgServer(settings));
    if (!server_->begin()) {
        return nullptr;
    }
    KClipboardFiles offered;
    KClipboardFileList::build({tree_ + "/C/A"}, &offered);
    server_->setOfferedFiles(offered);
    return server_.get();
}

void KClipboardMessagesTest::clientPayloads_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("text, ASCII") << "text" << QVariant("hello") << "SetClipboardToText" << QByteArray(R"({"text":"hello"})");
    QTest::newRow("text, Chinese") << "text" << QVariant(QString::fromUtf8("剪贴板 ✓")) << "SetClipboardToText"
                                   << QByteArray(u8R"({"text":"剪贴板 ✓"})");
    QTest::newRow("text, escapes") << "text" << QVariant(QString::fromUtf8("a\"b\\c\n\t/\x01")) << "SetClipboardToText"
                                   << QByteArray(R"({"text":"a\"b\\c\n\t/\u0001"})");
    QTest::newRow("device array") << "array" << QVariant(QByteArray::fromHex("02000105")) << "SetDeviceArray"
                                  << QByteArray::fromHex("02000105");
    QTest::newRow("file request") << "requireFile" << QVariant("/home/u/A/x.txt") << "requireFile"
                                  << QByteArray(R"({"filePath":"/home/u/A/x.txt","ip":"10.0.0.5","port":34334})");

    // A copied folder A holding B (with a Unicode file) and x.txt; a file of
    // 5 GiB shows the size's high word. Times: 132000000000000000 ticks.
    KClipboardFiles files;
    files.basePath = "/data";
    files.list << entry("/data", "", "A", true, 0, 132000000000000000ULL)
               << entry("/data", "/A", "B", true, 0, 132000000000000000ULL)
               << entry("/data", "/A/B", QString::fromUtf8("文件 1.txt"), false, 5ULL << 30, 132000000000000000ULL)
               << entry("/data", "/A", "x.txt", false, 12, 132000000000000000ULL);
    files.list[3].findData.dwFileAttributes = 33;
    const QByteArray expected = QByteArray(
        R"({"filePath":{"basePath":"/data","list":[)"
        R"({"basePath":"/data","dwFileAttributes":"16","dwReserved0":"0","dwReserved1":"0","fileName":"A",)"
        R"("ftCreationTime":"131999999999999999","ftLastAccessTime":"132000000000000001","ftLastWriteTime":"132000000000000000",)"
        R"("isDir":true,"nFileSizeHigh":"0","nFileSizeLow":"0","relativePath":""},)"
        R"({"basePath":"/data","dwFileAttributes":"16","dwReserved0":"0","dwReserved1":"0","fileName":"B",)"
        R"("ftCreationTime":"131999999999999999","ftLastAccessTime":"132000000000000001","ftLastWriteTime":"132000000000000000",)"
        R"("isDir":true,"nFileSizeHigh":"0","nFileSizeLow":"0","relativePath":"/A"},)")
        + QByteArray(u8R"({"basePath":"/data","dwFileAttributes":"32","dwReserved0":"0","dwReserved1":"0","fileName":"文件 1.txt",)")
        + QByteArray(
        R"("ftCreationTime":"131999999999999999","ftLastAccessTime":"132000000000000001","ftLastWriteTime":"132000000000000000",)"
        R"("isDir":false,"nFileSizeHigh":"1","nFileSizeLow":"1073741824","relativePath":"/A/B"},)"
        R"({"basePath":"/data","dwFileAttributes":"33","dwReserved0":"0","dwReserved1":"0","fileName":"x.txt",)"
        R"("ftCreationTime":"131999999999999999","ftLastAccessTime":"132000000000000001","ftLastWriteTime":"132000000000000000",)"
        R"("isDir":false,"nFileSizeHigh":"0","nFileSizeLow":"12","relativePath":"/A"}]},"ip":"10.0.0.5","port":34334})");
    QTest::newRow("file list") << "files" << QVariant::fromValue(files) << "SetClipboardToFiles" << expected;
}

void KClipboardMessagesTest::clientPayloads()
{
    QFETCH(QString, method);
    QFETCH(QVariant, argument);
    QFETCH(QString, action);
    QFETCH(QByteArray, expected);

    RecordingServer peer;
    KOLEClipboardSettings settings;
    settings.localHost = "10.0.0.5";
    settings.localFilePort = 34334;
    settings.remoteHost = "127.0.0.1";
    settings.remoteMsgPort = peer.port();
    KOLEClipboardClient client(settings);

    bool started = false;
    if (method == "text") {
        started = client.sendSetClipboardToText(argument.toString());
    } else if (method == "array") {
        started = client.sendSetArrayData(argument.toByteArray());
    } else if (method == "requireFile") {
        started = client.sendRequireFile(argument.toString());
    } else if (method == "files") {
        started = client.sendSetClipboardToFiles(argument.value<KClipboardFiles>());
    }
    QVERIFY(started);
    QVERIFY(peer.waitForMessages(1));
    const ReceivedMessage message = peer.messages().first();
    QCOMPARE(message.action, action);
    QCOMPARE(message.payload, expected);
}

void KClipboardMessagesTest::imagePayload()
{
    RecordingServer peer;
    KOLEClipboardClient client(QStringLiteral("127.0.0.1"), peer.port());
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(2, 1, qRgba(200, 100, 0, 77));
    QVERIFY(client.sendSetClipboardToImage(image));
    QVERIFY(peer.waitForMessages(1));
    const ReceivedMessage message = peer.messages().first();
    QCOMPARE(message.action, QStringLiteral("SetClipboardToImage"));
    QVERIFY(message.payload.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(QImage::fromData(message.payload, "PNG").convertToFormat(QImage::Format_ARGB32), image);
}

void KClipboardMessagesTest::requireFileEmptiesReceiveFolder()
{
    const QString folder = KOLEClipboardClient::receiveFolder(34334);
    QVERIFY(folder.startsWith(temp_.path()));
    QVERIFY(QDir().mkpath(folder + "/kept-folder"));
    for (const char *name : {"/earlier.bin", "/.hidden"}) {
        QFile file(folder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    RecordingServer peer;
    KOLEClipboardSettings settings;
    settings.localHost = "10.0.0.5";
    settings.localFilePort = 34334;
    settings.remoteHost = "127.0.0.1";
    settings.remoteMsgPort = peer.port();
    KOLEClipboardClient client(settings);
    QVERIFY(client.sendRequireFile("/home/u/A/x.txt"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"kept-folder"});
    QVERIFY(peer.waitForMessages(1));
}

void KClipboardMessagesTest::serverReplies_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("emitted");

    QTest::newRow("text") << "SetClipboardToText" << QByteArray(u8R"({"text":"hello 你好"})") << kSucceeded
                          << QStringList{QString::fromUtf8("text:hello 你好")};
    QTest::newRow("text empty") << "SetClipboardToText" << QByteArray(R"({"text":""})")
                                << QByteArray(R"({"message":"text.isEmpty","succeed":false})") << QStringList();
    QTest::newRow("text missing") << "SetClipboardToText" << QByteArray(R"({"other":"x"})")
                                  << QByteArray(R"({"message":"text.isEmpty","succeed":false})") << QStringList();
    QTest::newRow("text not a string") << "SetClipboardToText" << QByteArray(R"({"text":5})")
                                       << QByteArray(R"({"message":"text.isEmpty","succeed":false})") << QStringList();
    QTest::newRow("text malformed JSON") << "SetClipboardToText" << QByteArray(R"({"text":"abc)")
                                         << QByteArray(R"({"message":"text.isEmpty","succeed":false})") << QStringList();
    QTest::newRow("image") << "SetClipboardToImage" << kTinyPng << kSucceeded << QStringList{"image:2x1:ffff0000,800000ff"};
    QTest::newRow("image empty") << "SetClipboardToImage" << QByteArray()
                                 << QByteArray(R"({"message":"received.isEmpty","succeed":false})") << QStringList();
    QTest::newRow("image not an image") << "SetClipboardToImage" << QByteArray("plain words, no picture")
                                        << QByteArray(R"({"message":"image.notDecoded","succeed":false})") << QStringList();
    QTest::newRow("image truncated") << "SetClipboardToImage" << kTruncatedPng
                                     << QByteArray(R"({"message":"image.notDecoded","succeed":false})") << QStringList();
    QTest::newRow("image declares 40 GB") << "SetClipboardToImage" << kHugePng
                                          << QByteArray(R"({"message":"image.notDecoded","succeed":false})") << QStringList();

    const QByteArray fileEntry = R"({"basePath":"/data","dwFileAttributes":"32","dwReserved0":"0","dwReserved1":"0",)"
                                 R"("ftCreationTime":"1","ftLastAccessTime":"2","ftLastWriteTime":"132000000000000000",)"
                                 R"("isDir":false,"nFileSizeHigh":"1","nFileSizeLow":"7",)";
    auto files = [&](const QByteArray &nameAndPath) {
        return QByteArray(R"({"filePath":{"basePath":"/data","list":[)") + fileEntry + nameAndPath
            + R"(}]},"ip":"10.0.0.7","port":34333})";
    };
    // The list's owner is the computer that sent it, whatever "ip" names.
    QTest::newRow("files") << "SetClipboardToFiles" << files(R"("fileName":"x.txt","relativePath":"/A/B")") << kSucceeded
                           << QStringList{"files:127.0.0.1:34333:/data:[/data|/A/B|x.txt|0|4294967303|30733644/4133093376|32]"};
    QTest::newRow("files, empty list") << "SetClipboardToFiles"
                                       << QByteArray(R"({"filePath":{"basePath":"/data","list":[]},"ip":"10.0.0.7","port":34333})")
                                       << kSucceeded << QStringList{"files:127.0.0.1:34333:/data:[]"};
    QTest::newRow("files, wrong types") << "SetClipboardToFiles"
                                        << QByteArray(R"({"filePath":{"basePath":"/d","list":[{"fileName":"f","isDir":"yes","nFileSizeLow":7}]},"ip":1,"port":"x"})")
                                        << kSucceeded << QStringList{"files:127.0.0.1:0:/d:[||f|0|0|0/0|0]"};
    QTest::newRow("files, no list object") << "SetClipboardToFiles" << QByteArray(R"({"ip":"10.0.0.7"})") << kSucceeded
                                           << QStringList{"files:127.0.0.1:0::[]"};
    QTest::newRow("files, name ..") << "SetClipboardToFiles" << files(R"("fileName":"..","relativePath":"/A")") << kInvalidList << QStringList();
    QTest::newRow("files, name with /") << "SetClipboardToFiles" << files(R"("fileName":"a/b","relativePath":"")") << kInvalidList << QStringList();
    QTest::newRow("files, name with NUL") << "SetClipboardToFiles" << files(R"("fileName":"a\u0000b","relativePath":"")") << kInvalidList << QStringList();
    QTest::newRow("files, empty name") << "SetClipboardToFiles" << files(R"("fileName":"","relativePath":"")") << kInvalidList << QStringList();
    QTest::newRow("files, path with ..") << "SetClipboardToFiles" << files(R"("fileName":"x","relativePath":"/A/../../etc")") << kInvalidList << QStringList();
    QTest::newRow("files, absolute-looking path") << "SetClipboardToFiles" << files(R"("fileName":"x","relativePath":"//etc")") << kInvalidList << QStringList();
    QTest::newRow("files, path without /") << "SetClipboardToFiles" << files(R"("fileName":"x","relativePath":"etc")") << kInvalidList << QStringList();

    QTest::newRow("device array") << "SetDeviceArray" << QByteArray::fromHex("000201ff") << QByteArray("{}") << QStringList{"array:000201ff"};

    auto request = [](const QByteArray &path, int port = 34334) {
        return QByteArray(R"({"filePath":")") + path + R"(","ip":"10.9.9.9","port":)" + QByteArray::number(port) + "}";
    };
    QTest::newRow("file request") << "requireFile" << request("$DIR/C/A/x.txt") << kSucceeded
                                  << QStringList{"require:127.0.0.1:34334:$DIR/C/A/x.txt"};
    QTest::newRow("file request in a subfolder") << "requireFile" << request("$DIR/C/A/B/y.txt") << kSucceeded
                                                 << QStringList{"require:127.0.0.1:34334:$DIR/C/A/B/y.txt"};
    QTest::newRow("file request, link inside") << "requireFile" << request("$DIR/C/A/link-in") << kSucceeded
                                               << QStringList{"require:127.0.0.1:34334:$DIR/C/A/link-in"};
    QTest::newRow("file request, /etc/passwd") << "requireFile" << request("/etc/passwd") << kNotFound << QStringList();
    QTest::newRow("file request, ..") << "requireFile" << request("$DIR/C/A/../secret.txt") << kNotFound << QStringList();
    QTest::newRow("file request, .. back in") << "requireFile" << request("$DIR/C/A/B/../x.txt") << kNotFound << QStringList();
    QTest::newRow("file request, not offered") << "requireFile" << request("$DIR/C/secret.txt") << kNotFound << QStringList();
    QTest::newRow("file request, link out") << "requireFile" << request("$DIR/C/A/link-out") << kNotFound << QStringList();
    QTest::newRow("file request, link up") << "requireFile" << request("$DIR/C/A/link-up") << kNotFound << QStringList();
    QTest::newRow("file request, folder") << "requireFile" << request("$DIR/C/A/B") << kNotFound << QStringList();
    QTest::newRow("file request, missing") << "requireFile" << request("$DIR/C/A/gone.txt") << kNotFound << QStringList();
    QTest::newRow("file request, relative") << "requireFile" << request("C/A/x.txt") << kNotFound << QStringList();
    QTest::newRow("file request, port 0") << "requireFile" << request("$DIR/C/A/x.txt", 0) << kNotFound << QStringList();
    QTest::newRow("file request, port too big") << "requireFile" << request("$DIR/C/A/x.txt", 70000) << kNotFound << QStringList();
    QTest::newRow("file request, path not a string") << "requireFile" << QByteArray(R"({"filePath":7,"ip":"10.9.9.9","port":34334})")
                                                     << kNotFound << QStringList();
}

void KClipboardMessagesTest::serverReplies()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, emitted);

    KOLEClipboardMsgServer *server = startServer();
    QVERIFY(server);
    SignalLog log(server, tree_);
    payload.replace("$DIR", tree_.toUtf8());

    const RawReply answer = sendRaw(server->listenPort(), action, payload);
    QVERIFY(answer.replied);
    QCOMPARE(answer.payload, reply);
    if (!emitted.isEmpty()) {
        QTRY_COMPARE(log.entries(), emitted);
    } else {
        QTest::qWait(50);
        QCOMPARE(log.entries(), QStringList());
    }
}

void KClipboardMessagesTest::refusedSender_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("text") << "SetClipboardToText" << QByteArray(R"({"text":"hi"})");
    QTest::newRow("image") << "SetClipboardToImage" << kTinyPng;
    QTest::newRow("files") << "SetClipboardToFiles" << QByteArray(R"({"filePath":{"basePath":"/d","list":[]},"ip":"1.2.3.4","port":1})");
    QTest::newRow("device array") << "SetDeviceArray" << QByteArray::fromHex("0102");
    QTest::newRow("file request") << "requireFile" << QByteArray(R"({"filePath":"$DIR/C/A/x.txt","ip":"127.0.0.1","port":34334})");
}

void KClipboardMessagesTest::refusedSender()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, payload);
    payload.replace("$DIR", tree_.toUtf8());

    KOLEClipboardMsgServer *server = startServer();
    QVERIFY(server);
    SignalLog log(server, tree_);
    server->setAllowedSenders({"127.0.0.2", "10.0.0.9"});

    // Refused however often it is sent, logged once; nothing is emitted.
    g_refusalLines = 0;
    g_previousHandler = qInstallMessageHandler(countRefusals);
    for (int i = 0; i < 3; ++i) {
        const RawReply answer = sendRaw(server->listenPort(), action, payload);
        QVERIFY(answer.replied);
        QCOMPARE(answer.payload, kNotAllowed);
    }
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(g_refusalLines.loadAcquire(), 1);
    QTest::qWait(50);
    QCOMPARE(log.entries(), QStringList());

    // Once this address shares the mouse the same message is acted on.
    server->setAllowedSenders({"127.0.0.1"});
    const RawReply accepted = sendRaw(server->listenPort(), action, payload);
    QVERIFY(accepted.replied);
    QVERIFY(accepted.payload != kNotAllowed);
    QTRY_COMPARE(log.entries().size(), 1);
}

void KClipboardMessagesTest::sizeLimits()
{
    KOLEClipboardMsgServer *server = startServer(1000);
    QVERIFY(server);
    SignalLog log(server, tree_);
    const quint16 port = server->listenPort();

    const QByteArray longText = compact({{"text", QString(1001, QLatin1Char('x'))}});
    QCOMPARE(sendRaw(port, "SetClipboardToText", longText).payload, QByteArray(R"({"message":"text.tooLarge","succeed":false})"));
    QByteArray bigImage = kTinyPng;
    bigImage.append(QByteArray(1000, '\0'));
    QCOMPARE(sendRaw(port, "SetClipboardToImage", bigImage).payload, QByteArray(R"({"message":"image.tooLarge","succeed":false})"));

    // Far over the limit: cut off while it arrives, no answer, nothing kept.
    QVERIFY(!sendRaw(port, "SetClipboardToText", compact({{"text", QString(200000, QLatin1Char('y'))}}), 2000).replied);
    // Not allowed and large: cut off as well.
    server->setAllowedSenders({"127.0.0.2"});
    QVERIFY(!sendRaw(port, "SetDeviceArray", QByteArray(100000, 'z'), 2000).replied);
    server->setAllowedSenders({"127.0.0.1"});

    // The server goes on working.
    QCOMPARE(sendRaw(port, "SetClipboardToText", compact({{"text", "small"}})).payload, kSucceeded);
    QTRY_COMPARE(log.entries(), QStringList{"text:small"});
}

void KClipboardMessagesTest::unknownActionLeavesServerWorking()
{
    KOLEClipboardMsgServer *server = startServer();
    QVERIFY(server);
    QVERIFY(!sendRaw(server->listenPort(), "FormatDisk", "{}", 1000).replied);
    QVERIFY(!sendRaw(server->listenPort(), "", "{}", 1000).replied);
    QCOMPARE(sendRaw(server->listenPort(), "SetClipboardToText", R"({"text":"still here"})").payload, kSucceeded);
}

void KClipboardMessagesTest::decimalFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("is32Bit");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("value");

    QTest::newRow("zero") << "0" << true << true << quint64(0);
    QTest::newRow("32-bit maximum") << "4294967295" << true << true << quint64(0xFFFFFFFFULL);
    QTest::newRow("32-bit overflow") << "4294967296" << true << false << quint64(0);
    QTest::newRow("64-bit time") << "132000000000000000" << false << true << quint64(132000000000000000ULL);
    QTest::newRow("64-bit maximum") << "18446744073709551615" << false << true << ~quint64(0);
    QTest::newRow("64-bit overflow") << "18446744073709551616" << false << false << quint64(0);
    QTest::newRow("sign") << "-1" << true << false << quint64(0);
    QTest::newRow("plus") << "+5" << true << false << quint64(0);
    QTest::newRow("blank") << " 5" << true << false << quint64(0);
    QTest::newRow("hex") << "0x10" << true << false << quint64(0);
    QTest::newRow("empty") << "" << true << false << quint64(0);
    QTest::newRow("leading zeros") << "0007" << true << true << quint64(7);
}

void KClipboardMessagesTest::decimalFields()
{
    QFETCH(QString, text);
    QFETCH(bool, is32Bit);
    QFETCH(bool, valid);
    QFETCH(quint64, value);
    quint64 parsed = 0;
    QCOMPARE(KClipboardFileList::parseUnsigned(text, is32Bit ? 0xFFFFFFFFULL : ~0ULL, &parsed), valid);
    if (valid) {
        QCOMPARE(parsed, value);
    }
    // 132000000000000000 ticks travel as the high word 30733644 and the low word 4133093376.
    const KFileTime time = KClipboardFileList::ticksToFileTime(132000000000000000ULL);
    QCOMPARE(time.dwHighDateTime, 30733644u);
    QCOMPARE(time.dwLowDateTime, 4133093376u);
}

QTEST_GUILESS_MAIN(KClipboardMessagesTest)
#include "kclipboardmessagestest.moc"
