// The clipboard watcher on a simulated clipboard: which changes it reports and
// how, the file list it builds from copied items, and what it puts on the
// clipboard itself.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/kolepastekit.h"
#include "clipboard/kpastekit.h"
#include "clipboard/kpastekit_p.h"
#include "platform/clipboard/clipboard_sim.h"

namespace {

const QByteArray kTinyPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000010806000000f4227f8a0000000e49444154789c63f8cfc000420d000f7a037e"
    "77e97f970000000049454e44ae426082");

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// What a watcher reported, as text, in order.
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
            lastFiles = files;
            entries << QStringLiteral("files:%1").arg(files.list.size());
        });
        connect(watcher, &KPasteKit::sigClipboardNotShared, this, [this]() { entries << "not shared"; });
    }

    QStringList entries;
    QImage lastImage;
    KClipboardFiles lastFiles;
};

QMimeData *mime(const QString &format, const QByteArray &data)
{
    auto *mimeData = new QMimeData;
    mimeData->setData(format, data);
    return mimeData;
}

} // namespace

class KPasteKitTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reportsEachKind_data();
    void reportsEachKind();
    void beginAndStopWatch();
    void ownChangesAreNotReported();
    void triggerReadsNow();
    void fileListOrderAndPaths();
    void uriText_data();
    void uriText();
    void findData();
    void linksInCopiedFolders();
    void oleWatcherKeepsFileLists();

private:
    std::unique_ptr<platform::Clipboard> clipboard_;
};

void KPasteKitTest::init()
{
    clipboard_ = std::make_unique<platform::SimClipboard>();
}

void KPasteKitTest::reportsEachKind_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("text") << "text/plain" << QByteArray("copied words") << QStringList{"text:copied words"};
    QTest::newRow("Chinese text") << "text/plain" << QString::fromUtf8("复制的文字").toUtf8() << QStringList{QString::fromUtf8("text:复制的文字")};
    QTest::newRow("empty text") << "text/plain" << QByteArray() << QStringList();
    QTest::newRow("PNG image") << "image/png" << kTinyPng << QStringList{"image:2x1"};
    QTest::newRow("broken PNG") << "image/png" << QByteArray("not a picture") << QStringList();
    QTest::newRow("unknown format") << "application/x-something" << QByteArray("data") << QStringList();
    QTest::newRow("http URL list") << "text/uri-list" << QByteArray("https://example.org/\r\n") << QStringList{"text:https://example.org/"};
    QTest::newRow("secret") << "x-kde-passwordManagerHint" << QByteArray("secret") << QStringList{"not shared"};
}

void KPasteKitTest::reportsEachKind()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);

    KPasteKit watcher(clipboard_.get());
    Reports reports(&watcher);
    QVERIFY(watcher.beginWatch());
    clipboard_->setMimeData(mime(format, data));
    QCOMPARE(reports.entries, expected);
    if (format == "image/png" && !expected.isEmpty()) {
        // The owner's PNG bytes are kept to be sent as they are.
        QCOMPARE(watcher.encodedImage(reports.lastImage), data);
        QCOMPARE(watcher.encodedImage(QImage(2, 1, QImage::Format_ARGB32)), QByteArray());
    }
}

void KPasteKitTest::beginAndStopWatch()
{
    KPasteKit watcher(clipboard_.get());
    Reports reports(&watcher);
    QVERIFY(!watcher.isWatching());
    clipboard_->setMimeData(mime("text/plain", "before"));
    QVERIFY(watcher.beginWatch());
    QVERIFY(!watcher.beginWatch());
    QVERIFY(watcher.isWatching());
    clipboard_->setMimeData(mime("text/plain", "once"));
    QCOMPARE(reports.entries, QStringList{"text:once"});
    QVERIFY(watcher.stopWatch());
    QVERIFY(!watcher.stopWatch());
    clipboard_->setMimeData(mime("text/plain", "after"));
    QCOMPARE(reports.entries, QStringList{"text:once"});

    // A text and a secret in one entry: the secret wins.
    QVERIFY(watcher.beginWatch());
    auto *secret = mime("text/plain", "hunter2");
    secret->setData("x-kde-passwordManagerHint", "secret");
    clipboard_->setMimeData(secret);
    QCOMPARE(reports.entries, (QStringList{"text:once", "not shared"}));
}

void KPasteKitTest::ownChangesAreNotReported()
{
    KPasteKit watcher(clipboard_.get());
    Reports reports(&watcher);
    QVERIFY(watcher.beginWatch());

    watcher.setText(QString::fromUtf8("from the peer 你好"));
    QTRY_VERIFY(clipboard_->mimeData() && clipboard_->mimeData()->hasText());
    QCOMPARE(clipboard_->mimeData()->text(), QString::fromUtf8("from the peer 你好"));
    QCOMPARE(reports.entries, QStringList{"not shared"});

    const QImage image = QImage::fromData(kTinyPng);
    watcher.setImage(image, kTinyPng);
    QTRY_VERIFY(clipboard_->mimeData() && clipboard_->mimeData()->hasImage());
    QCOMPARE(clipboard_->mimeData()->data("image/png"), kTinyPng);
    QCOMPARE(qvariant_cast<QImage>(clipboard_->mimeData()->imageData()), image);
    QCOMPARE(reports.entries, (QStringList{"not shared", "not shared"}));

    // The next copy by another program is reported again.
    clipboard_->setMimeData(mime("text/plain", "typed here"));
    QCOMPARE(reports.entries.last(), QStringLiteral("text:typed here"));
}

void KPasteKitTest::triggerReadsNow()
{
    KPasteKit watcher(clipboard_.get());
    Reports reports(&watcher);
    clipboard_->setMimeData(mime("text/plain", "already there"));
    watcher.triggerClipboardChange();
    QCOMPARE(reports.entries, QStringList{"text:already there"});
}

void KPasteKitTest::fileListOrderAndPaths()
{
    // data/A holds x.txt, a space name, a Chinese name, a hidden file and
    // folder B with y.txt; data/z.txt is copied together with A.
    QTemporaryDir temp;
    const QString data = QFileInfo(temp.path()).canonicalFilePath() + "/data";
    QVERIFY(QDir().mkpath(data + "/A/B"));
    QVERIFY(QDir().mkpath(data + "/other"));
    writeFile(data + "/A/x.txt", "x");
    writeFile(data + "/A/name with space.txt", "space");
    writeFile(data + QString::fromUtf8("/A/中文.txt"), "zh");
    writeFile(data + "/A/.hidden", "h");
    writeFile(data + "/A/B/y.txt", "y");
    writeFile(data + "/z.txt", "zz");
    writeFile(data + "/other/w.txt", "www");

    KPasteKit watcher(clipboard_.get());
    Reports reports(&watcher);
    QVERIFY(watcher.beginWatch());
    clipboard_->setMimeData(platform::createFileListMimeData({data + "/A", data + "/z.txt", data + "/missing", data + "/other/w.txt"}));
    QCOMPARE(reports.entries, QStringList{"files:8"});

    const KClipboardFiles &files = reports.lastFiles;
    QCOMPARE(files.basePath, data);
    QStringList seen;
    for (const KFileInfo &entry : files.list) {
        seen << QStringLiteral("%1|%2|%3|%4").arg(QString(entry.basePath).replace(data, "$D"), entry.relativePath, entry.fileName).arg(entry.isDir);
        QVERIFY2(QFileInfo::exists(entry.absolutePath()), qPrintable(entry.absolutePath()));
    }
    QCOMPARE(seen, (QStringList{
        "$D||A|1",
        "$D|/A|B|1",
        "$D|/A/B|y.txt|0",
        "$D|/A|name with space.txt|0",
        "$D|/A|x.txt|0",
        QString::fromUtf8("$D|/A|中文.txt|0"),
        "$D||z.txt|0",
        "$D/other||w.txt|0",   // another folder keeps its own base
    }));
    QCOMPARE(files.list[2].absolutePath(), data + "/A/B/y.txt");
}

void KPasteKitTest::uriText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("uri list") << QByteArray("file:///home/u/a%20b.txt\r\nfile:///home/u/c\r\n") << QStringList{"/home/u/a b.txt", "/home/u/c"};
    QTest::newRow("gnome copied files") << QByteArray("copy\nfile:///home/u/a%20b.txt\nfile:///tmp/x") << QStringList{"/home/u/a b.txt", "/tmp/x"};
    QTest::newRow("UTF-8 escapes") << QByteArray("file:///home/u/%E4%B8%AD%E6%96%87.txt") << QStringList{QString::fromUtf8("/home/u/中文.txt")};
    QTest::newRow("encoded line break stays in the name") << QByteArray("file:///tmp/a%0Ab\r\n") << QStringList{"/tmp/a\nb"};
    QTest::newRow("percent near the end") << QByteArray("file:///tmp/a%2") << QStringList{"/tmp/a%2"};
    QTest::newRow("percent, no hex") << QByteArray("file:///tmp/a%zzb") << QStringList{"/tmp/a%zzb"};
    QTest::newRow("encoded NUL is dropped") << QByteArray("file:///tmp/a%00b\r\nfile:///tmp/c") << QStringList{"/tmp/c"};
    QTest::newRow("comments and other schemes") << QByteArray("# a comment\r\nhttps://example.org/\r\nfile:///tmp/d\r\n") << QStringList{"/tmp/d"};
    QTest::newRow("nothing") << QByteArray("copy\n") << QStringList();
}

void KPasteKitTest::uriText()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, paths);
    QCOMPARE(KClipboardFileList::pathsFromUriText(text), paths);
}

void KPasteKitTest::findData()
{
    QTemporaryDir temp;
    const QString file = temp.path() + "/.notes.txt";
    writeFile(file, QByteArray(1234, 'n'));
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(1600000000123LL, Qt::UTC);
    {
        QFile handle(file);
        QVERIFY(handle.open(QIODevice::ReadWrite));
        QVERIFY(handle.setFileTime(written, QFileDevice::FileModificationTime));
    }
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));

    KFindData data;
    QVERIFY(KClipboardFileList::findData(file, &data));
    QCOMPARE(data.dwFileAttributes, KFileAttributes::Archive | KFileAttributes::ReadOnly | KFileAttributes::Hidden);
    QCOMPARE(data.nFileSizeHigh, 0u);
    QCOMPARE(data.nFileSizeLow, 1234u);
    // 2020-09-13 12:26:40.123 UTC in 100-ns ticks since 1601.
    QCOMPARE(KClipboardFileList::fileTimeToTicks(data.ftLastWriteTime), 132444736001230000ULL);
    QCOMPARE(QString::fromUtf16(data.cFileName), QStringLiteral(".notes.txt"));

    QVERIFY(KClipboardFileList::findData(temp.path(), &data));
    QCOMPARE(data.dwFileAttributes, KFileAttributes::Directory);
    QCOMPARE(data.nFileSizeLow, 0u);
    QVERIFY(!KClipboardFileList::findData(temp.path() + "/gone", &data));
}

void KPasteKitTest::linksInCopiedFolders()
{
    QTemporaryDir temp;
    const QString root = QFileInfo(temp.path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + "/A/sub"));
    writeFile(root + "/A/real.txt", "r");
    writeFile(root + "/outside.txt", "o");
    QVERIFY(QFile::link(root + "/outside.txt", root + "/A/out"));
    QVERIFY(QFile::link(root + "/A/real.txt", root + "/A/in"));
    QVERIFY(QFile::link(root + "/A", root + "/A/sub/loop"));   // a loop back to A
    QVERIFY(QFile::link("/etc", root + "/A/etc"));

    KClipboardFiles files;
    QVERIFY(KClipboardFileList::build({root + "/A"}, &files));
    QStringList names;
    for (const KFileInfo &entry : files.list) {
        names << entry.relativePath + "/" + entry.fileName;
    }
    QCOMPARE(names, (QStringList{"/A", "/A/sub", "/A/in", "/A/real.txt"}));
}

void KPasteKitTest::oleWatcherKeepsFileLists()
{
    KOLEPasteKit watcher(KOLEClipboardSettings{"10.0.0.1", 33333, 34333, "10.0.0.2", 33333, 34333}, clipboard_.get());
    QCOMPARE(watcher.settings().localFilePort, quint16(34333));
    KClipboardFiles files;
    files.basePath = "/remote";
    files.list << KFileInfo();
    files.list[0].fileName = "f.txt";

    watcher.setFiles(files);
    QTRY_COMPARE(watcher.currentFiles().basePath, QStringLiteral("/remote"));

    files.basePath = "/second";
    QVERIFY(!watcher.updateFileIp(files, QString()));
    QCOMPARE(watcher.currentFiles().basePath, QStringLiteral("/second"));
    // Nothing reaches the clipboard without a paste target for remote files.
    files.basePath = "/third";
    QVERIFY(!watcher.updateFileIp(files, "10.0.0.2"));
    QCOMPARE(watcher.currentFiles().basePath, QStringLiteral("/third"));
    QVERIFY(!clipboard_->mimeData());

    // The plain watcher keeps no list.
    KPasteKit plain(clipboard_.get());
    plain.setFiles(files);
    QTest::qWait(10);
    QVERIFY(!clipboard_->mimeData());
}

QTEST_MAIN(KPasteKitTest)
#include "kpastekittest.moc"
