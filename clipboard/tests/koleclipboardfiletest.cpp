// Delayed file paste: the data object and stream as a paste target sees
// them, and two peer managers over loopback where the paste side reads the
// owner's files through its file channels only when asked.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardfileserver.h"
#include "clipboard/koleclipboardiobject.h"
#include "clipboard/koleclipboardmgr.h"
#include "clipboard/koleclipboardmsgserver.h"
#include "clipboard/kolepastekit.h"
#include "clipboard/tests/clipboardtestsupport.h"
#include "platform/clipboard/clipboard_sim.h"
#include "platform/ole/oleclipboard.h"
#include "platform/ole/pastedlist.h"

using namespace ole;

namespace {

KFileInfo item(const QString &relativePath, const QString &name, bool isDir, quint64 size)
{
    KFileInfo info;
    info.basePath = QStringLiteral("/home/u");
    info.relativePath = relativePath;
    info.fileName = name;
    info.isDir = isDir;
    info.findData.dwFileAttributes = isDir ? 0x10 : 0x20;
    info.findData.ftCreationTime = {0x11111111, 0x01D00001};
    info.findData.ftLastAccessTime = {0x22222222, 0x01D00002};
    info.findData.ftLastWriteTime = {0x33333333, 0x01D00003};
    info.findData.nFileSizeHigh = quint32(size >> 32);
    info.findData.nFileSizeLow = quint32(size);
    return info;
}

KClipboardFiles folderWithTwoFiles()
{
    KClipboardFiles files;
    files.basePath = QStringLiteral("/home/u");
    files.list << item(QString(), QStringLiteral("A"), true, 0) << item(QStringLiteral("/A"), QStringLiteral("x.txt"), false, 5)
               << item(QStringLiteral("/A"), QStringLiteral("y.bin"), false, 0x100000002ULL);
    return files;
}

quint32 dwordAt(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

QByteArray pattern(qint64 size, int seed)
{
    QByteArray bytes(int(size), '\0');
    quint32 x = quint32(seed) * 2654435761u + 7;
    for (int i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// Reads a whole file of a pasted list, as a paste target would.
QByteArray readAll(platform::PastedList &list, int index, qint64 *error = nullptr)
{
    QByteArray all;
    QByteArray chunk(128 * 1024, '\0');
    for (;;) {
        const qint64 got = list.read(index, all.size(), chunk.data(), chunk.size());
        if (got < 0 && error) {
            *error = got;
        }
        if (got <= 0) {
            return all;
        }
        all.append(chunk.constData(), int(got));
    }
}

// One computer on loopback: its clipboard, paste target and manager.
struct Computer
{
    platform::SimClipboard clipboard;
    QTemporaryDir pasteRoot;
    platform::SimOleClipboard pasteTarget{pasteRoot.path()};
    std::unique_ptr<KOLEClipboardMgr> manager;

    void start(const KOLEClipboardSettings &settings)
    {
        manager.reset(new KOLEClipboardMgr(settings, KOLECLipboardPushEveryChange, &clipboard, &pasteTarget));
        manager->begin();
    }
};

} // namespace

class KOLEClipboardFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp_.isValid());
        qputenv("TMPDIR", temp_.path().toUtf8());
    }

    void dataObjectEntriesAndDescriptor()
    {
        KOLEClipboardIStream *stream = nullptr;
        KOLEClipboardIObject *object = KOLEClipboardFormats::buildDataObject(folderWithTwoFiles(), &stream);
        QVERIFY(object && stream);
        QCOMPARE(object->stream, stream);

        // The five entries in order.
        IEnumFORMATETC *formats = nullptr;
        QCOMPARE(object->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
        FORMATETC got[6];
        ULONG count = 0;
        formats->Next(6, got, &count);
        formats->Release();
        QCOMPARE(count, ULONG(5));
        const char16_t *names[] = {u"FileGroupDescriptorW", u"AsyncFlag", u"UIDisplayed", u"Preferred DropEffect", u"FileContents"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(got[i].cfFormat, RegisterClipboardFormatW(names[i]));
            QCOMPARE(got[i].dwAspect, DVASPECT_CONTENT);
            QCOMPARE(got[i].lindex, LONG(-1));
            QVERIFY(!got[i].ptd);
            QCOMPARE(got[i].tymed, DWORD(i < 4 ? TYMED_HGLOBAL : TYMED_ISTREAM));
        }
        IEnumFORMATETC *none = nullptr;
        QCOMPARE(object->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);

        // The descriptor, byte for byte.
        FORMATETC descriptorFormat = got[0];
        STGMEDIUM medium{};
        QCOMPARE(object->GetData(&descriptorFormat, &medium), S_OK);
        const QByteArray bytes(static_cast<char *>(GlobalLock(medium.hGlobal)), int(GlobalSize(medium.hGlobal)));
        ReleaseStgMedium(&medium);
        QCOMPARE(bytes.size(), 4 + 3 * 592);
        QCOMPARE(dwordAt(bytes, 0), 3u);
        const QStringList expectedNames{QStringLiteral("A"), QStringLiteral("/A/x.txt"), QStringLiteral("/A/y.bin")};
        for (int i = 0; i < 3; ++i) {
            const int at = 4 + i * 592;
            QCOMPARE(dwordAt(bytes, at + 0), 0x8000407Cu);                // dwFlags
            QCOMPARE(bytes.mid(at + 4, 32), QByteArray(32, '\0'));        // clsid, sizel, pointl
            QCOMPARE(dwordAt(bytes, at + 36), i == 0 ? 0x10u : 0x20u);    // dwFileAttributes
            QCOMPARE(dwordAt(bytes, at + 40), 0x11111111u);               // ftCreationTime
            QCOMPARE(dwordAt(bytes, at + 44), 0x01D00001u);
            QCOMPARE(dwordAt(bytes, at + 48), 0x22222222u);               // ftLastAccessTime
            QCOMPARE(dwordAt(bytes, at + 56), 0x33333333u);               // ftLastWriteTime
            QCOMPARE(dwordAt(bytes, at + 60), 0x01D00003u);
            QCOMPARE(dwordAt(bytes, at + 64), i == 2 ? 1u : 0u);          // nFileSizeHigh
            QCOMPARE(dwordAt(bytes, at + 68), i == 0 ? 0u : i == 1 ? 5u : 2u);
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + at + 72));
            QCOMPARE(name, expectedNames.at(i));
            QCOMPARE(bytes.mid(at + 72 + name.size() * 2, 520 - name.size() * 2), QByteArray(520 - name.size() * 2, '\0'));
        }
        // The three flags hold 1.
        for (int i = 1; i < 4; ++i) {
            STGMEDIUM flag{};
            QCOMPARE(object->GetData(&got[i], &flag), S_OK);
            QCOMPARE(GlobalSize(flag.hGlobal), size_t(4));
            QCOMPARE(dwordAt(QByteArray(static_cast<char *>(GlobalLock(flag.hGlobal)), 4), 0), 1u);
            ReleaseStgMedium(&flag);
        }
        FORMATETC unknown{CLIPFORMAT(1), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        QCOMPARE(object->QueryGetData(&unknown), DV_E_FORMATETC);
        QCOMPARE(object->QueryGetData(&descriptorFormat), S_OK);
        QCOMPARE(object->GetData(&descriptorFormat, nullptr), E_INVALIDARG);
        QCOMPARE(object->GetDataHere(&descriptorFormat, &medium), E_NOTIMPL);

        // The stream: lindex 70000 selects file 0; one reader at a time.
        FORMATETC contents = got[4];
        contents.lindex = 70000;
        stream->currentIndex = 2;
        STGMEDIUM first{};
        QCOMPARE(object->GetData(&contents, &first), S_OK);
        QCOMPARE(first.pstm, static_cast<IStream *>(stream));
        QCOMPARE(stream->currentIndex, 0);
        contents.lindex = 1;
        STGMEDIUM second{};
        QCOMPARE(object->GetData(&contents, &second), S_FALSE);
        QCOMPARE(stream->currentIndex, 0);
        ReleaseStgMedium(&first);
        QCOMPARE(object->GetData(&contents, &second), S_OK);
        QCOMPARE(stream->currentIndex, 1);

        LARGE_INTEGER zero{0};
        QCOMPARE(stream->Seek(zero, STREAM_SEEK_END, nullptr), E_INVALIDARG);
        QCOMPARE(stream->Seek(zero, STREAM_SEEK_CUR, nullptr), S_OK);
        QCOMPARE(stream->size, quint64(5));
        STATSTG stat{};
        QCOMPARE(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
        QCOMPARE(stat.cbSize.QuadPart, quint64(5));
        QCOMPARE(QString::fromUtf16(stat.pwcsName), QStringLiteral("x.txt"));
        CoTaskMemFree(stat.pwcsName);
        IStream *clone = stream;
        QCOMPARE(stream->Clone(&clone), E_NOTIMPL);
        QVERIFY(!clone);
        void *asStream = nullptr;
        QCOMPARE(stream->QueryInterface(IID_IStream, &asStream), S_OK);
        QCOMPARE(stream->refCount(), ULONG(3));
        stream->Release();
        ReleaseStgMedium(&second);
        QCOMPARE(object->Release(), ULONG(0));
    }

    void longNameIsNotDescribed()
    {
        KClipboardFiles files;
        files.list << item(QString(), QString(260, QLatin1Char('n')), false, 1);
        QVERIFY(!KOLEClipboardFormats::buildFileGroupDescriptor(files));
        files.list.first().fileName = QString(259, QLatin1Char('n'));
        HGLOBAL block = KOLEClipboardFormats::buildFileGroupDescriptor(files);
        QVERIFY(block);
        GlobalFree(block);
    }

    // The stream over one channel whose owner is a recording server.
    void streamReadsThroughTheChannel()
    {
        RecordingServer owner;
        KOLEClipboardSettings settings{"127.0.0.1", 0, 0, "127.0.0.1", owner.port(), 0};
        KOLEClipboardFileServer server(settings);
        QVERIFY(server.begin());
        KOLEClipboardClient client(settings);
        KOLEClipboardFileChannel channel;
        channel.client = &client;
        channel.fileServer = &server;
        channel.ownerIp = QStringLiteral("127.0.0.1");
        channel.busy = true;

        KOLEClipboardIStream *stream = nullptr;
        KOLEClipboardIObject *object = KOLEClipboardFormats::buildDataObject(folderWithTwoFiles(), &stream);
        stream->channel = &channel;
        channel.stream = stream;
        stream->currentIndex = 1;
        LARGE_INTEGER zero{0};
        QCOMPARE(stream->Seek(zero, STREAM_SEEK_CUR, nullptr), S_OK);

        KOLEClipboardBuffer *buffer = server.getBuffer();
        {
            QMutexLocker locker(&buffer->mutex);
            buffer->data = "hel";
        }
        char bytes[16] = {};
        ULONG read = 0;
        // The first read asks the owner (and starts from an empty buffer).
        QThread *filler = QThread::create([buffer]() {
            QThread::msleep(200);
            QMutexLocker locker(&buffer->mutex);
            buffer->data += "hello!!";
            buffer->changed.wakeAll();
        });
        filler->start();
        QCOMPARE(stream->Read(bytes, 16, &read), S_OK);
        filler->wait();
        delete filler;
        QCOMPARE(QByteArray(bytes, int(read)), QByteArray("hello").left(int(read)));
        QVERIFY(read >= 1);
        while (stream->position < 5) {
            ULONG more = 0;
            QCOMPARE(stream->Read(bytes + read, 16 - read, &more), S_OK);
            read += more;
        }
        // Never past the file's size, whatever the buffer holds.
        QCOMPARE(QByteArray(bytes, int(read)), QByteArray("hello"));
        QVERIFY(owner.waitForMessages(1));
        const QJsonObject request = QJsonDocument::fromJson(owner.messages().first().payload).object();
        QCOMPARE(owner.messages().first().action, QStringLiteral("requireFile"));
        QCOMPARE(request.value("filePath").toString(), QStringLiteral("/home/u/A/x.txt"));
        QCOMPARE(request.value("port").toInt(), 0);
        // Complete: no further request.
        QCOMPARE(stream->Read(bytes, 16, &read), S_OK);
        QCOMPARE(read, ULONG(0));
        QTest::qWait(200);
        QCOMPARE(owner.messages().size(), 1);

        // A transfer that broke ends the read at once.
        QCOMPARE(stream->Seek(zero, STREAM_SEEK_CUR, nullptr), S_OK);
        QThread *breaker = QThread::create([buffer]() {
            QThread::msleep(100);
            QMutexLocker locker(&buffer->mutex);
            buffer->failed = true;
            buffer->changed.wakeAll();
        });
        breaker->start();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(stream->Read(bytes, 16, &read), STG_E_READFAULT);
        QVERIFY(timer.elapsed() < 5000);
        breaker->wait();
        delete breaker;

        // Freeing the stream frees the channel.
        QCOMPARE(object->Release(), ULONG(0));
        QVERIFY(!channel.busy);
        QVERIFY(!channel.stream);
    }

    void pasteReadsOnlyWhenAsked();
    void channelsRefuseStrangersAndLies();
    void fourthListFindsNoChannel();
    void filesFromThePasteTargetAreNotOffered();

private:
    void startPair();
    KClipboardFiles waitForList(int count);

    QTemporaryDir temp_;
    std::unique_ptr<Computer> a_;
    std::unique_ptr<Computer> b_;
};

void KOLEClipboardFileTest::startPair()
{
    a_.reset();
    b_.reset();
    a_.reset(new Computer);
    b_.reset(new Computer);
    const quint16 portA = freePort();
    const quint16 portB = freePort();
    a_->start(KOLEClipboardSettings{"127.0.0.1", portA, 0, "127.0.0.1", portB, 0});
    b_->start(KOLEClipboardSettings{"127.0.0.1", portB, 0, "127.0.0.1", portA, 0});
}

void KOLEClipboardFileTest::pasteReadsOnlyWhenAsked()
{
    startPair();
    QTemporaryDir source;
    QDir dir(source.path());
    QVERIFY(dir.mkpath(QStringLiteral("Tree/sub folder/深")));
    struct Made
    {
        QString path;
        QByteArray bytes;
    };
    const QList<Made> made{
        {QStringLiteral("Tree/a.txt"), "alpha"},
        {QStringLiteral("Tree/empty"), QByteArray()},
        {QStringLiteral("Tree/sub folder/深/文件 1.bin"), pattern(3 * 1024 * 1024 + 3, 2)},
        {QStringLiteral("Tree/big.bin"), pattern(24 * 1024 * 1024 + 5, 3)},
    };
    for (const Made &m : made) {
        QFile file(dir.filePath(m.path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m.bytes);
    }
    // A link among the copied items, to one of them: pasted under its own name.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("Tree/a.txt")), dir.filePath(QStringLiteral("Tree/link to a"))));
    a_->clipboard.setMimeData(platform::createFileListMimeData({dir.filePath(QStringLiteral("Tree"))}));
    QVERIFY(QTest::qWaitFor([&]() { return b_->pasteTarget.current() != nullptr; }, 10000));
    auto list = b_->pasteTarget.current();
    QCOMPARE(list->topLevel(), QStringList{QStringLiteral("Tree")});
    // B's clipboard names the pasted items, marked as from the peer.
    QVERIFY(b_->clipboard.mimeData()->hasFormat(QStringLiteral("application/x-zb310a-from-peer")));
    QCOMPARE(b_->clipboard.mimeData()->urls().size(), 1);

    // Nothing of the files has crossed yet.
    const auto channels = b_->manager->watcher()->fileChannels();
    QCOMPARE(channels.size(), 3);
    auto receivedBytes = [&]() {
        qint64 total = 0;
        for (KOLEClipboardFileChannel *channel : channels) {
            KOLEClipboardBuffer *buffer = channel->fileServer->getBuffer();
            QMutexLocker locker(&buffer->mutex);
            total += buffer->received;
        }
        return total;
    };
    QTest::qWait(300);
    QCOMPARE(receivedBytes(), qint64(0));

    // The first 4 KiB of the big file move only a few fragments.
    const int big = list->find(QStringLiteral("Tree/big.bin"));
    QVERIFY(big >= 0);
    QByteArray head(4096, '\0');
    QCOMPARE(list->read(big, 0, head.data(), head.size()), qint64(4096));
    QCOMPARE(head, made.last().bytes.left(4096));
    QTest::qWait(500);
    QVERIFY2(receivedBytes() <= KOLEClipboardFileServer::kHeldBytes + 2 * 1024 * 1024, QByteArray::number(receivedBytes()));

    // Every file, identical.
    for (const Made &m : made) {
        const int index = list->find(m.path);
        QVERIFY2(index >= 0, qPrintable(m.path));
        qint64 error = 0;
        QCOMPARE(QCryptographicHash::hash(readAll(*list, index, &error), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(m.bytes, QCryptographicHash::Sha256));
        QCOMPARE(error, qint64(0));
    }
    const int link = list->find(QStringLiteral("Tree/link to a"));
    QVERIFY(link >= 0);
    qint64 linkError = 0;
    QCOMPARE(readAll(*list, link, &linkError), QByteArray("alpha"));
    QCOMPARE(linkError, qint64(0));
    // A read behind what was kept asks again and is still right.
    QCOMPARE(list->read(big, 1000, head.data(), head.size()), qint64(4096));
    QCOMPARE(head, made.last().bytes.mid(1000, 4096));

    // The owner leaving mid-read ends the read with an error, soon.
    QByteArray chunk(64 * 1024, '\0');
    const int other = big;
    QCOMPARE(list->read(other, 0, chunk.data(), chunk.size()), qint64(chunk.size()));
    QElapsedTimer timer;
    timer.start();
    a_.reset();
    qint64 result = 0;
    for (qint64 offset = chunk.size(); offset < made.last().bytes.size() && result >= 0; offset += chunk.size()) {
        result = list->read(other, offset, chunk.data(), chunk.size());
    }
    QCOMPARE(result, qint64(-EIO));
    QVERIFY2(timer.elapsed() < 30000, QByteArray::number(timer.elapsed()));
}

void KOLEClipboardFileTest::channelsRefuseStrangersAndLies()
{
    startPair();
    QTemporaryDir source;
    QFile file(source.filePath(QStringLiteral("grows.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pattern(1000, 4));
    file.close();
    a_->clipboard.setMimeData(platform::createFileListMimeData({file.fileName()}));
    QVERIFY(QTest::qWaitFor([&]() { return b_->pasteTarget.current() != nullptr; }, 10000));
    auto list = b_->pasteTarget.current();

    // The file changed size after it was announced: a read error, not wrong bytes.
    QVERIFY(file.open(QIODevice::Append));
    file.write("more");
    file.close();
    QByteArray chunk(4096, '\0');
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(list->read(0, 0, chunk.data(), chunk.size()), qint64(-EIO));
    QVERIFY(timer.elapsed() < 20000);

    // A stranger sending a file to the channel while it waits is refused.
    KOLEClipboardFileChannel *channel = b_->manager->watcher()->fileChannels().first();
    KOLEClipboardBuffer *buffer = channel->fileServer->getBuffer();
    {
        QMutexLocker locker(&buffer->mutex);
        buffer->resetLocked();
        buffer->ownerIp = QStringLiteral("192.0.2.1");   // not loopback
        buffer->fileName = QStringLiteral("grows.bin");
        buffer->fileSize = 1004;
        buffer->expecting = true;
    }
    KOLEClipboardClient stranger(KOLEClipboardSettings{"127.0.0.1", 0, 0, "127.0.0.1", 0, 0});
    stranger.sendFile(QStringLiteral("127.0.0.1"), channel->settings.localFilePort, file.fileName());
    QTest::qWait(1000);
    {
        QMutexLocker locker(&buffer->mutex);
        QCOMPARE(buffer->received, qint64(0));
        QVERIFY(buffer->data.isEmpty());
        QVERIFY(buffer->expecting);
    }
}

void KOLEClipboardFileTest::fourthListFindsNoChannel()
{
    startPair();
    QTemporaryDir source;
    std::vector<std::shared_ptr<platform::PastedList>> held;
    for (int i = 0; i < 4; ++i) {
        const QString path = source.filePath(QStringLiteral("f%1.txt").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        file.close();
        KClipboardFiles files;
        QVERIFY(KClipboardFileList::build({path}, &files));
        const bool placed = b_->manager->watcher()->updateFileIp(files, QStringLiteral("127.0.0.1"));
        // A list held by a reader keeps its channel.
        QCOMPARE(placed, i < 3);
        if (placed) {
            held.push_back(b_->pasteTarget.current());
        }
    }
    QCOMPARE(b_->manager->watcher()->currentFiles().list.first().fileName, QStringLiteral("f3.txt"));
    // Letting the lists go frees their channels.
    held.clear();
    b_->pasteTarget.setClipboard(nullptr);
    for (KOLEClipboardFileChannel *channel : b_->manager->watcher()->fileChannels()) {
        QVERIFY(!channel->busy);
    }
}

void KOLEClipboardFileTest::filesFromThePasteTargetAreNotOffered()
{
    startPair();
    QSignalSpy received(b_->manager->messageServer(), &KOLEClipboardMsgServer::sigSetClipboardToFiles);
    // What the paste target shows is the peer's: copying it offers nothing.
    const QString inside = a_->pasteRoot.filePath(QStringLiteral("pasted.txt"));
    QFile file(inside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("from the peer");
    file.close();
    a_->clipboard.setMimeData(platform::createFileListMimeData({inside}));
    QTest::qWait(500);
    QCOMPARE(received.count(), 0);
    // The same file elsewhere is offered.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::copy(inside, elsewhere.filePath(QStringLiteral("pasted.txt"))));
    a_->clipboard.setMimeData(platform::createFileListMimeData({elsewhere.filePath(QStringLiteral("pasted.txt"))}));
    QVERIFY(received.wait(5000));
}

QTEST_GUILESS_MAIN(KOLEClipboardFileTest)
#include "koleclipboardfiletest.moc"
