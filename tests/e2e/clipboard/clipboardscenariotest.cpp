// Clipboard sharing between computers: each computer is a host of a private
// namespace network (tests/netns/netns-run.sh) with its own virtual X server
// and HOME, running zb310a-clip as its peer manager; the clipboard is changed
// by another program on that computer (zb310a-clip set) and read back by a
// third (zb310a-clip get). This program runs outside the hosts.
//
// Each test function is one CTest test with the network it needs; see
// CMakeLists.txt.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/e2e/support/computer.h"

using e2e::Computer;
using e2e::Program;
using e2e::eventLine;

namespace {

QString tool()
{
    return qEnvironmentVariable("ZB310A_CLIP_TOOL");
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString pixelDigest(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < argb.height(); ++y) {
        hash.addData(reinterpret_cast<const char *>(argb.constScanLine(y)), argb.width() * 4);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A computer with its peer manager and a program that changes its clipboard.
struct Side
{
    std::unique_ptr<Computer> computer;
    Program *peer = nullptr;
    Program *setter = nullptr;
};

constexpr int kArrivalMs = 30000;
// How long a test waits to be sure that nothing more arrives.
constexpr int kQuietMs = 1500;

} // namespace

class ClipboardScenarioTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void bothDirections();
    void holdModeAndDeviceArray();
    void hostileNeighbour();

private:
    bool startSides(int count, const QStringList &peerOptions);
    Side &side(int index) { return sides_[size_t(index)]; }
    QString writeFile(const QString &name, const QByteArray &contents);
    QJsonObject readClipboard(Side &side, const QStringList &arguments = {});
    QJsonObject sendRaw(Side &from, const QString &to, const QString &action, const QStringList &payload);
    void dumpAll();

    QTemporaryDir data_;
    std::vector<Side> sides_;
};

void ClipboardScenarioTest::initTestCase()
{
    const auto network = e2e::Network::fromEnvironment();
    if (network.hosts.isEmpty()) {
        QSKIP("needs the namespace network of tests/netns/netns-run.sh (root)");
    }
    QVERIFY2(QFileInfo(tool()).isExecutable(), "ZB310A_CLIP_TOOL must name zb310a-clip");
    QVERIFY(data_.isValid());
}

void ClipboardScenarioTest::cleanup()
{
    if (QTest::currentTestFailed()) {
        dumpAll();
    }
    sides_.clear();
}

void ClipboardScenarioTest::dumpAll()
{
    for (const Side &s : sides_) {
        qWarning().noquote() << s.computer->dump();
    }
}

bool ClipboardScenarioTest::startSides(int count, const QStringList &peerOptions)
{
    const auto network = e2e::Network::fromEnvironment();
    if (network.hosts.size() < count) {
        qWarning() << "the network has" << network.hosts.size() << "hosts, the test needs" << count;
        return false;
    }
    sides_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        Side &s = side(i);
        s.computer = std::make_unique<Computer>(QString(QChar('A' + i)), network.hosts[i], network.addresses[i]);
        if (!s.computer->start()) {
            qWarning().noquote() << s.computer->error();
            return false;
        }
    }
    // A and B share the clipboard; further computers only get a desktop.
    for (int i = 0; i < qMin(count, 2); ++i) {
        Side &s = side(i);
        const QString remote = side(1 - i).computer->address();
        s.peer = s.computer->run("peer", tool(), QStringList{"peer", "--local", s.computer->address(), "--remote", remote} + peerOptions);
        s.setter = s.computer->run("set", tool(), {"set"});
    }
    for (int i = 0; i < qMin(count, 2); ++i) {
        if (!side(i).peer->waitFor(eventLine("started", {{"msgServer", true}, {"watching", true}}), 10000)) {
            return false;
        }
    }
    return true;
}

QString ClipboardScenarioTest::writeFile(const QString &name, const QByteArray &contents)
{
    const QString path = data_.path() + "/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(contents);
    }
    return path;
}

QJsonObject ClipboardScenarioTest::readClipboard(Side &s, const QStringList &arguments)
{
    for (const QJsonObject &line : s.computer->runToEnd(tool(), QStringList{"get"} + arguments)) {
        if (line.value("event") == "clipboard") {
            return line;
        }
    }
    return {};
}

QJsonObject ClipboardScenarioTest::sendRaw(Side &from, const QString &to, const QString &action, const QStringList &payload)
{
    const QStringList arguments = QStringList{"send", "--to", to + ":33333", "--action", action, "--wait-ms", "3000"} + payload;
    const QList<QJsonObject> lines = from.computer->runToEnd(tool(), arguments);
    return lines.isEmpty() ? QJsonObject() : lines.last();
}

void ClipboardScenarioTest::bothDirections()
{
    QVERIFY(startSides(2, {}));

    // What is copied: texts (ASCII, Chinese, 10 MB), an image with alpha,
    // and a folder tree with Unicode and space names.
    QByteArray large;
    large.reserve(10 * 1000 * 1000 + 64);
    for (int i = 0; large.size() < 10 * 1000 * 1000; ++i) {
        large += QByteArray::number(i) + (i % 7 ? " words " : u8" 中文 ");
    }
    QImage image(800, 600, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x * y) & 0xFF, 64 + ((x + y) & 0x7F)));
        }
    }
    const QString imagePath = data_.path() + "/picture.png";
    QVERIFY(image.save(imagePath));
    writeFile(QString::fromUtf8("tree/Project 项目/readme.txt"), "read me");
    writeFile(QString::fromUtf8("tree/Project 项目/src/main.cpp"), QByteArray(5000, 'c'));
    writeFile(QString::fromUtf8("tree/Project 项目/空 file.txt"), QByteArray());

    struct Item
    {
        QString command;
        QString kind;
        QString digest;   // sha256 of the text, or of the image's pixels
    };
    const QList<Item> items = {
        {"text plain ASCII text", "text", sha256("plain ASCII text")},
        {QString::fromUtf8("text 中文剪贴板：你好，世界"), "text", sha256(u8"中文剪贴板：你好，世界")},
        {"text-file " + writeFile("large.txt", large), "text", sha256(large)},
        {"image " + imagePath, "image", pixelDigest(image)},
        {"files " + data_.path() + QString::fromUtf8("/tree/Project 项目"), "files", QString()},
    };

    for (int direction = 0; direction < 2; ++direction) {
        Side &from = side(direction);
        Side &to = side(1 - direction);
        for (const Item &item : items) {
            const int fromLines = from.peer->lineCount();
            const int toLines = to.peer->lineCount();
            from.setter->command(item.command);
            if (item.kind == "files") {
                // The list arrives with every item, folders before their contents.
                const auto received = to.peer->waitFor(eventLine("received", {{"kind", "files"}}), kArrivalMs, toLines);
                QVERIFY2(received, qPrintable(item.command));
                QCOMPARE(received->value("from").toString(), from.computer->address());
                QStringList names;
                for (const QJsonValue &entry : received->value("items").toArray()) {
                    const QJsonObject object = entry.toObject();
                    names << QStringLiteral("%1/%2 %3").arg(object.value("relativePath").toString(), object.value("fileName").toString())
                                 .arg(object.value("size").toInt());
                }
                QCOMPARE(names, (QStringList{QString::fromUtf8("/Project 项目 0"), QString::fromUtf8("/Project 项目/src 0"),
                                             QString::fromUtf8("/Project 项目/src/main.cpp 5000"), QString::fromUtf8("/Project 项目/readme.txt 7"),
                                             QString::fromUtf8("/Project 项目/空 file.txt 0")}));
            } else {
                const QString key = item.kind == "text" ? "sha256" : "pixels";
                QVERIFY2(to.peer->waitFor(eventLine("clipboard", {{"kind", item.kind}, {key, item.digest}}), kArrivalMs, toLines),
                         qPrintable(item.command.left(80)));
                // Another program on that computer reads the same.
                const QJsonObject seen = readClipboard(to);
                QCOMPARE(seen.value("kind").toString(), item.kind);
                QCOMPARE(seen.value(key).toString(), item.digest);
            }
            // Nothing comes back to the computer it was copied on.
            QTest::qWait(500);
            QCOMPARE(from.peer->count(eventLine("received"), fromLines), 0);
            QCOMPARE(to.peer->count(eventLine("received"), toLines), 1);
        }
    }
}

void ClipboardScenarioTest::holdModeAndDeviceArray()
{
    QVERIFY(startSides(2, {"--hold"}));
    Side &a = side(0);
    Side &b = side(1);

    // Nothing moves until asked.
    int bLines = b.peer->lineCount();
    a.setter->command("text held on A");
    QVERIFY(a.peer->waitFor(eventLine("local", {{"text", "held on A"}}), kArrivalMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(b.peer->count(eventLine("received"), bLines), 0);
    a.peer->command("send");
    QVERIFY(b.peer->waitFor(eventLine("clipboard", {{"kind", "text"}, {"text", "held on A"}}), kArrivalMs, bLines));
    QCOMPARE(readClipboard(b).value("text").toString(), QStringLiteral("held on A"));

    // The other way, to the address given.
    const QString imagePath = data_.path() + "/small.png";
    QImage image(32, 16, QImage::Format_ARGB32);
    image.fill(qRgba(1, 2, 3, 200));
    QVERIFY(image.save(imagePath));
    int aLines = a.peer->lineCount();
    b.setter->command("image " + imagePath);
    QVERIFY(b.peer->waitFor(eventLine("local", {{"kind", "image"}}), kArrivalMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(a.peer->count(eventLine("received"), aLines), 0);
    b.peer->command("send " + a.computer->address() + " 33333");
    QVERIFY(a.peer->waitFor(eventLine("clipboard", {{"kind", "image"}, {"pixels", pixelDigest(image)}}), kArrivalMs, aLines));
    // The receipt line may follow the clipboard line: wait for it, or it counts as a second send below.
    QVERIFY(a.peer->waitFor(eventLine("received", {{"kind", "image"}}), kArrivalMs, aLines));

    // Sent once: asking again sends nothing.
    aLines = a.peer->lineCount();
    b.peer->command("send");
    QTest::qWait(kQuietMs);
    QCOMPARE(a.peer->count(eventLine("received"), aLines), 0);

    // The device array arrives as its signal, both ways.
    a.peer->command("array 00020105 " + b.computer->address());
    QVERIFY(b.peer->waitFor(eventLine("array", {{"hex", "00020105"}}), kArrivalMs));
    b.peer->command("array 0501 " + a.computer->address());
    QVERIFY(a.peer->waitFor(eventLine("array", {{"hex", "0501"}}), kArrivalMs));
}

void ClipboardScenarioTest::hostileNeighbour()
{
    // A's items are limited to 2 MB, so that a larger message is cut off.
    QVERIFY(startSides(3, {"--max-item-bytes", "2000000"}));
    Side &a = side(0);
    Side &b = side(1);
    Side &c = side(2);
    const QString addressA = a.computer->address();

    // A offers a folder: a file, a link out of it, and a file beside it.
    const QString folder = QFileInfo(data_.path()).canonicalFilePath() + "/offered";
    writeFile("offered/report.txt", "the report");
    writeFile("private.txt", "not offered");
    QVERIFY(QFile::link("/etc/passwd", folder + "/passwd-link"));
    a.setter->command("files " + folder);
    QVERIFY(b.peer->waitFor(eventLine("received", {{"kind", "files"}, {"count", 2}}), kArrivalMs));
    a.setter->command("text A's own text");
    QVERIFY(b.peer->waitFor(eventLine("clipboard", {{"text", "A's own text"}}), kArrivalMs));

    const int aLines = a.peer->lineCount();
    const QString refused = R"({"message":"not allowed","succeed":false})";
    const QString request = QStringLiteral(R"({"filePath":"%1","ip":"%2","port":34333})");

    // C does not share the mouse: everything it sends is refused.
    const QList<QPair<QString, QStringList>> fromC = {
        {"SetClipboardToText", {"--text", "from the neighbour"}},
        {"SetClipboardToImage", {"--file", data_.path() + "/offered/report.txt"}},
        {"SetClipboardToFiles", {"--json", R"({"filePath":{"basePath":"/x","list":[]},"ip":"10.0.0.1","port":34333})"}},
        {"SetDeviceArray", {"--hex", "0102"}},
        {"requireFile", {"--json", request.arg(folder + "/report.txt", c.computer->address())}},
    };
    for (const auto &message : fromC) {
        const QJsonObject reply = sendRaw(c, addressA, message.first, message.second);
        QCOMPARE(reply.value("event").toString(), QStringLiteral("reply"));
        QCOMPARE(reply.value("payload").toString(), refused);
    }
    QTest::qWait(500);
    for (const char *name : {"received", "array", "require"}) {
        QCOMPARE(a.peer->count(eventLine(name), aLines), 0);
    }
    QCOMPARE(readClipboard(a).value("text").toString(), QStringLiteral("A's own text"));

    // B may ask for files, but only for those A offered, and they go to B
    // (to the port the request names: a transport server of B's, beside the
    // file channels B's paste side listens on, 34333 to 34335).
    const QString bReceived = b.computer->home() + "/received";
    QVERIFY(QDir().mkpath(bReceived));
    const QString bRequest = QStringLiteral(R"({"filePath":"%1","ip":"%2","port":34336})");
    Program *bFileServer = b.computer->run("file-server", qEnvironmentVariable("ZB310A_TRANSPORT_TOOL"),
                                           {"serve", "--port", "34336", "--bind", b.computer->address(), "--dir", bReceived});
    QVERIFY(bFileServer->waitForText("listening on", 10000));
    const QString notFound = R"({"message":"not found file","succeed":false})";
    for (const QString &path : {QStringLiteral("/etc/passwd"), folder + "/../private.txt", folder + "/passwd-link",
                                data_.path() + "/private.txt", folder}) {
        const QJsonObject reply = sendRaw(b, addressA, "requireFile", {"--json", bRequest.arg(path, b.computer->address())});
        QVERIFY2(reply.value("payload").toString() == notFound, qPrintable(path));
    }
    QCOMPARE(a.peer->count(eventLine("require"), aLines), 0);
    const QJsonObject served = sendRaw(b, addressA, "requireFile", {"--json", bRequest.arg(folder + "/report.txt", c.computer->address())});
    QCOMPARE(served.value("payload").toString(), QStringLiteral(R"({"message":"","succeed":true})"));
    const auto require = a.peer->waitFor(eventLine("require"), kArrivalMs, aLines);
    QVERIFY(require);
    QCOMPARE(require->value("ip").toString(), b.computer->address());
    QCOMPARE(require->value("path").toString(), folder + "/report.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bReceived + "/report.txt"), kArrivalMs);
    QFile report(bReceived + "/report.txt");
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll(), QByteArray("the report"));

    // Malformed messages from B: answered or dropped, nothing breaks.
    const QList<QPair<QString, QStringList>> malformed = {
        {"SetClipboardToText", {"--json", R"({"text":["not","a","string"]})"}},
        {"SetClipboardToText", {"--json", R"({"text":)"}},
        {"SetClipboardToText", {"--json", "{}"}},
        {"SetClipboardToImage", {"--hex", "00112233445566778899"}},
        {"SetClipboardToImage", {"--zeros", "3000000"}},
        {"SetClipboardToFiles", {"--json", R"({"filePath":{"list":{"not":"an array"}},"ip":5,"port":"x"})"}},
        {"SetClipboardToFiles", {"--json", R"({"filePath":{"basePath":"/b","list":[{"fileName":"big","nFileSizeHigh":"99999999999999999999","nFileSizeLow":"4294967295"}]},"ip":"x","port":1})"}},
        {"SetClipboardToFiles", {"--json", R"({"filePath":{"basePath":"/b","list":[{"fileName":"../../etc/shadow","relativePath":""}]},"ip":"x","port":1})"}},
        {"requireFile", {"--json", R"({"filePath":null,"ip":[],"port":-5})"}},
        {"NoSuchAction", {"--json", "{}"}},
    };
    for (const auto &message : malformed) {
        sendRaw(b, addressA, message.first, message.second);
    }

    // Both sides go on working, both ways.
    const int bLines = b.peer->lineCount();
    b.setter->command("text B still works");
    QVERIFY(a.peer->waitFor(eventLine("clipboard", {{"text", "B still works"}}), kArrivalMs));
    a.setter->command("text A still works");
    QVERIFY(b.peer->waitFor(eventLine("clipboard", {{"text", "A still works"}}), kArrivalMs, bLines));
}

QTEST_GUILESS_MAIN(ClipboardScenarioTest)
#include "clipboardscenariotest.moc"
