// The clipboard watcher on a real X clipboard (a virtual X server of the
// test's own): changes made by another program are reported once each, and
// what the watcher puts on the clipboard is readable by other programs but
// not reported. The other program is zb310a-clip (set / get).

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "clipboard/kpastekit.h"
#include "platform/clipboard/clipboard.h"

namespace {

QString tool()
{
    return qEnvironmentVariable("ZB310A_CLIP_TOOL");
}

// A program that owns the clipboard until it is ended.
class Owner
{
public:
    explicit Owner(const QStringList &arguments)
    {
        process_.start(tool(), QStringList{"set"} + arguments);
    }
    ~Owner()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool owns()
    {
        return QTest::qWaitFor([this]() {
            process_.waitForReadyRead(20);
            output_ += process_.readAllStandardOutput();
            return output_.contains("\"owned\"");
        }, 5000);
    }

private:
    QProcess process_;
    QByteArray output_;
};

// What another program reads from the clipboard (zb310a-clip get).
QJsonObject readClipboard(const QStringList &arguments = {})
{
    QProcess process;
    process.start(tool(), QStringList{"get"} + arguments);
    // Keep this process's event loop running: it answers the reader's
    // requests when it owns the clipboard.
    if (!QTest::qWaitFor([&process]() { return process.state() == QProcess::NotRunning; }, 10000)) {
        return {};
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("event") == "clipboard") {
            return object;
        }
    }
    return {};
}

class Reports : public QObject
{
public:
    explicit Reports(KPasteKit *watcher)
    {
        connect(watcher, &KPasteKit::sigClipboardTextChanged, this, [this](const QString &text) { entries << "text:" + text; });
        connect(watcher, &KPasteKit::sigClipboardImageChanged, this, [this](const QImage &image) {
            entries << QStringLiteral("image:%1x%2").arg(image.width()).arg(image.height());
            lastImage = image;
        });
        connect(watcher, &KPasteKit::sigClipboardFilesChanged, this, [this](const KClipboardFiles &files) {
            QStringList names;
            for (const KFileInfo &entry : files.list) {
                names << entry.relativePath + "/" + entry.fileName;
            }
            entries << "files:" + names.join(QLatin1Char(','));
        });
        connect(watcher, &KPasteKit::sigClipboardNotShared, this, [this]() { entries << "not shared"; });
    }
    QStringList entries;
    QImage lastImage;
};

QImage testImage()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) & 0xFF, 255 - x));
        }
    }
    return image;
}

} // namespace

class KPasteKitX11Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void otherProgramsChanges_data();
    void otherProgramsChanges();
    void imagesFromAnotherProgram();
    void ownChangesReachOtherProgramsOnly();

private:
    QTemporaryDir temp_;
    // This process's view of the desktop clipboard, to look at what it holds.
    std::unique_ptr<platform::Clipboard> desktop_ = platform::createLinuxClipboard();
};

void KPasteKitX11Test::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb") {
        QSKIP("needs an X server (run under tests/x11/xvfb-run.sh)");
    }
    QVERIFY2(QFileInfo(tool()).isExecutable(), "ZB310A_CLIP_TOOL must name zb310a-clip");
    QVERIFY(temp_.isValid());
    QVERIFY(testImage().save(temp_.path() + "/picture.png"));
    QVERIFY(QDir().mkpath(temp_.path() + "/A/B"));
    for (const char *name : {"/A/x.txt", "/A/B/y z.txt"}) {
        QFile file(temp_.path() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void KPasteKitX11Test::otherProgramsChanges_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("text") << QStringList{"--text", "plain words"} << QStringList{"text:plain words"};
    QTest::newRow("Chinese text") << QStringList{"--text", QString::fromUtf8("剪贴板里的中文")} << QStringList{QString::fromUtf8("text:剪贴板里的中文")};
    QTest::newRow("files") << QStringList{"--files", "$T/A"} << QStringList{"files:/A,/A/B,/A/B/y z.txt,/A/x.txt"};
    QTest::newRow("secret") << QStringList{"--secret", "--text", "hunter2"} << QStringList{"not shared"};
}

void KPasteKitX11Test::otherProgramsChanges()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    arguments.replaceInStrings("$T", temp_.path());

    KPasteKit watcher;
    Reports reports(&watcher);
    QVERIFY(watcher.beginWatch());
    {
        Owner owner(arguments);
        QVERIFY(owner.owns());
        QTRY_COMPARE(reports.entries, expected);
        // Reported once: no second notice comes later.
        QTest::qWait(100);
        QCOMPARE(reports.entries, expected);
    }
}

void KPasteKitX11Test::imagesFromAnotherProgram()
{
    KPasteKit watcher;
    Reports reports(&watcher);
    QVERIFY(watcher.beginWatch());
    const QImage expected = testImage();

    // Decoded by its owner, encoded by Qt on request.
    {
        Owner owner({"--qimage", temp_.path() + "/picture.png"});
        QVERIFY(owner.owns());
        QTRY_COMPARE(reports.entries, QStringList{"image:64x48"});
        QCOMPARE(reports.lastImage.convertToFormat(QImage::Format_ARGB32), expected);
    }
    // The owner's own PNG bytes: kept as they are for sending.
    {
        Owner owner({"--image", temp_.path() + "/picture.png"});
        QVERIFY(owner.owns());
        QTRY_COMPARE(reports.entries.size(), 2);
        QCOMPARE(reports.lastImage.convertToFormat(QImage::Format_ARGB32), expected);
        QFile file(temp_.path() + "/picture.png");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(watcher.encodedImage(reports.lastImage), file.readAll());
    }
}

void KPasteKitX11Test::ownChangesReachOtherProgramsOnly()
{
    KPasteKit watcher;
    Reports reports(&watcher);
    QVERIFY(watcher.beginWatch());

    // Another program, started after this one, copies last; this program
    // has seen no input since: its set must still win.
    Owner owner({"--text", "copied later by another program"});
    QVERIFY(owner.owns());
    QTRY_COMPARE(reports.entries, QStringList{"text:copied later by another program"});
    reports.entries.clear();

    watcher.setText(QString::fromUtf8("set for the peer, 对端"));
    QTRY_VERIFY(desktop_->mimeData() && desktop_->mimeData()->hasText());
    QJsonObject seen = readClipboard();
    QCOMPARE(seen.value("text").toString(), QString::fromUtf8("set for the peer, 对端"));

    QFile file(temp_.path() + "/picture.png");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    watcher.setImage(testImage(), png);
    QTRY_VERIFY(desktop_->mimeData() && desktop_->mimeData()->hasImage());
    seen = readClipboard({"--image-out", temp_.path() + "/read.png"});
    QCOMPARE(seen.value("kind").toString(), QStringLiteral("image"));
    QCOMPARE(QImage(temp_.path() + "/read.png").convertToFormat(QImage::Format_ARGB32), testImage());

    // None of it was reported as a change to share.
    QTest::qWait(100);
    for (const QString &entry : qAsConst(reports.entries)) {
        QCOMPARE(entry, QStringLiteral("not shared"));
    }
    QVERIFY(!reports.entries.isEmpty());
}

QTEST_MAIN(KPasteKitX11Test)
#include "kpastekitx11test.moc"
