// The object model's memory, formats and enumerator; a pasted list as a
// paste target reads it (hostile descriptors, reads at any offset, a file
// that ends early); and the FUSE paste target mounted for real.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ole/ole.h"
#include "platform/ole/oleclipboard.h"
#include "platform/ole/pastedlist.h"

using namespace ole;

namespace {

// One item of a hand-built list: name as the descriptor holds it.
struct Item
{
    QString name;
    bool isDir = false;
    QByteArray contents;
    qint64 announcedSize = -1;   // -1: contents.size()
};

class ByteStream final : public IStream
{
public:
    explicit ByteStream(std::atomic<int> *opened)
        : opened_(opened)
    {
    }
    QByteArray bytes;
    qint64 pos = 0;

    HRESULT QueryInterface(const IID &, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override
    {
        const ULONG left = --count_;
        if (!left) {
            delete this;
        }
        return left;
    }
    HRESULT Read(void *buffer, ULONG cb, ULONG *read) override
    {
        const qint64 n = qMin<qint64>(cb, bytes.size() - pos);
        std::memcpy(buffer, bytes.constData() + pos, size_t(n));
        pos += n;
        *read = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void *, ULONG, ULONG *) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER, DWORD origin, ULARGE_INTEGER *) override
    {
        if (origin != STREAM_SEEK_CUR) {
            return E_INVALIDARG;
        }
        pos = 0;
        ++*opened_;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG *, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream **) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> count_{1};
    std::atomic<int> *opened_;
};

// A data object over items held in memory, counting how often a file is
// started (a relative seek) and whether it is still alive.
class FakeDataObject final : public IDataObject
{
public:
    explicit FakeDataObject(const QList<Item> &items, bool *alive = nullptr)
        : items_(items)
        , alive_(alive)
    {
        if (alive_) {
            *alive_ = true;
        }
    }
    std::atomic<int> started{0};

    HRESULT QueryInterface(const IID &, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override
    {
        const ULONG left = --count_;
        if (!left) {
            if (alive_) {
                *alive_ = false;
            }
            delete this;
        }
        return left;
    }
    HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) override
    {
        std::memset(medium, 0, sizeof(*medium));
        if (format->cfFormat == RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW)) {
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = GlobalAlloc(GHND, 4 + size_t(items_.size()) * sizeof(FILEDESCRIPTORW));
            auto *bytes = static_cast<char *>(GlobalLock(medium->hGlobal));
            const UINT count = UINT(items_.size());
            std::memcpy(bytes, &count, 4);
            for (int i = 0; i < items_.size(); ++i) {
                FILEDESCRIPTORW record{};
                const Item &item = items_.at(i);
                record.dwFlags = FD_ATTRIBUTES | FD_FILESIZE | FD_WRITESTIME | FD_UNICODE;
                record.dwFileAttributes = item.isDir ? FILE_ATTRIBUTE_DIRECTORY : 0x20;
                const quint64 size = quint64(item.announcedSize >= 0 ? item.announcedSize : item.contents.size());
                record.nFileSizeHigh = DWORD(size >> 32);
                record.nFileSizeLow = DWORD(size);
                // 2020-01-01 00:00:00 UTC
                const quint64 ticks = 116444736000000000ULL + 1577836800ULL * 10000000ULL;
                record.ftLastWriteTime = {DWORD(ticks), DWORD(ticks >> 32)};
                std::memcpy(record.cFileName, item.name.utf16(), size_t(qMin(item.name.size(), MAX_PATH - 1)) * 2);
                std::memcpy(bytes + 4 + size_t(i) * sizeof(record), &record, sizeof(record));
            }
            return S_OK;
        }
        if (format->cfFormat == RegisterClipboardFormatW(CFSTR_FILECONTENTS) && format->lindex >= 0 && format->lindex < items_.size()) {
            auto *stream = new ByteStream(&started);
            stream->bytes = items_.at(format->lindex).contents;
            medium->tymed = TYMED_ISTREAM;
            medium->pstm = stream;
            return S_OK;
        }
        return DV_E_FORMATETC;
    }
    HRESULT GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC *) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> count_{1};
    QList<Item> items_;
    bool *alive_;
};

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QList<Item> sampleTree()
{
    return {
        {QStringLiteral("A"), true, {}, -1},
        {QStringLiteral("/A/x y.txt"), false, "hello", -1},
        {QStringLiteral("/A/B"), true, {}, -1},
        {QStringLiteral("/A/B/数据.bin"), false, pattern(5 * 1024 * 1024 + 17, 1), -1},
        {QStringLiteral("/A/empty"), false, {}, -1},
        {QStringLiteral("top.txt"), false, "top", -1},
    };
}

} // namespace

class OleTest : public QObject
{
    Q_OBJECT

private slots:
    void memoryFormatsAndEnumerator()
    {
        const CLIPFORMAT a = RegisterClipboardFormatW(u"FileContents");
        QVERIFY(a >= 0xC000);
        QCOMPARE(RegisterClipboardFormatW(u"filecontents"), a);
        QVERIFY(RegisterClipboardFormatW(u"FileGroupDescriptorW") != a);
        QCOMPARE(clipboardFormatName(a), QStringLiteral("FileContents"));

        HGLOBAL block = GlobalAlloc(GHND, 8);
        QCOMPARE(GlobalSize(block), size_t(8));
        QCOMPARE(QByteArray(static_cast<char *>(GlobalLock(block)), 8), QByteArray(8, '\0'));
        std::memcpy(GlobalLock(block), "abcdefgh", 8);
        HGLOBAL copy = OleDuplicateData(block, a, 0);
        std::memcpy(GlobalLock(block), "zzzzzzzz", 8);
        QCOMPARE(QByteArray(static_cast<char *>(GlobalLock(copy)), 8), QByteArray("abcdefgh"));
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = copy;
        ReleaseStgMedium(&medium);
        QCOMPARE(medium.tymed, DWORD(TYMED_NULL));
        GlobalFree(block);

        const FORMATETC formats[] = {{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, {2, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}};
        IEnumFORMATETC *enumerator = nullptr;
        QCOMPARE(SHCreateStdEnumFmtEtc(2, formats, &enumerator), S_OK);
        FORMATETC got[3];
        ULONG fetched = 0;
        QCOMPARE(enumerator->Next(3, got, &fetched), S_FALSE);
        QCOMPARE(fetched, ULONG(2));
        QCOMPARE(got[1].cfFormat, CLIPFORMAT(2));
        QCOMPARE(enumerator->Next(1, got, nullptr), S_FALSE);
        enumerator->Reset();
        QCOMPARE(enumerator->Next(1, got, nullptr), S_OK);
        QCOMPARE(got[0].cfFormat, CLIPFORMAT(1));
        QCOMPARE(enumerator->Release(), ULONG(0));

        QCOMPARE(OleInitialize(nullptr), S_OK);
        QCOMPARE(OleInitialize(nullptr), S_FALSE);
    }

    void hostileDescriptorRefused_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parent") << QStringList{QStringLiteral("../evil")} << QStringLiteral("could leave");
        QTest::newRow("parent inside") << QStringList{QStringLiteral("A"), QStringLiteral("/A/../../evil")} << QStringLiteral("could leave");
        QTest::newRow("dot") << QStringList{QStringLiteral("/./x")} << QStringLiteral("could leave");
        QTest::newRow("empty component") << QStringList{QStringLiteral("A//x")} << QStringLiteral("could leave");
        QTest::newRow("empty name") << QStringList{QString()} << QStringLiteral("no name");
        QTest::newRow("duplicate") << QStringList{QStringLiteral("x"), QStringLiteral("/x")} << QStringLiteral("named twice");
        QTest::newRow("inside a file") << QStringList{QStringLiteral("x"), QStringLiteral("/x/y")} << QStringLiteral("inside a file");
    }

    void hostileDescriptorRefused()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        QList<Item> items;
        for (const QString &name : names) {
            items.append({name, false, "data", -1});
        }
        bool alive = false;
        auto *object = new FakeDataObject(items, &alive);
        QString error;
        QVERIFY(!platform::PastedList::open(object, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        object->Release();
        QVERIFY(!alive);   // a refused list keeps no reference
    }

    void listAndReadsAtAnyOffset()
    {
        const QList<Item> items = sampleTree();
        auto *object = new FakeDataObject(items);
        QString error;
        auto list = platform::PastedList::open(object, &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->topLevel(), (QStringList{QStringLiteral("A"), QStringLiteral("top.txt")}));
        QCOMPARE(list->children(QStringLiteral("A")), (QStringList{QStringLiteral("x y.txt"), QStringLiteral("B"), QStringLiteral("empty")}));
        const int big = list->find(QStringLiteral("A/B/数据.bin"));
        QCOMPARE(big, 3);
        QCOMPARE(list->entries().at(big).size, quint64(items.at(3).contents.size()));
        QCOMPARE(list->entries().at(big).modifiedMsecs, qint64(1577836800000));
        const QByteArray &want = items.at(3).contents;

        QByteArray chunk(128 * 1024, '\0');
        // In order from the start: one request for the file.
        QCOMPARE(list->read(big, 0, chunk.data(), chunk.size()), qint64(chunk.size()));
        QCOMPARE(chunk, want.left(chunk.size()));
        QCOMPARE(object->started.load(), 1);
        // Ahead of the stream, then a little behind: still the one request.
        QCOMPARE(list->read(big, 1024 * 1024, chunk.data(), chunk.size()), qint64(chunk.size()));
        QCOMPARE(chunk, want.mid(1024 * 1024, chunk.size()));
        QCOMPARE(list->read(big, 100, chunk.data(), 1000), qint64(1000));
        QCOMPARE(chunk.left(1000), want.mid(100, 1000));
        QCOMPARE(object->started.load(), 1);
        // Far ahead, then back before what is kept: asked again.
        QCOMPARE(list->read(big, 5 * 1024 * 1024, chunk.data(), chunk.size()), qint64(17));
        QCOMPARE(chunk.left(17), want.right(17));
        QCOMPARE(list->read(big, 10, chunk.data(), 10), qint64(10));
        QCOMPARE(chunk.left(10), want.mid(10, 10));
        QCOMPARE(object->started.load(), 2);
        // Past the end, and an empty file: nothing, without asking.
        QCOMPARE(list->read(big, want.size(), chunk.data(), chunk.size()), qint64(0));
        QCOMPARE(list->read(list->find(QStringLiteral("A/empty")), 0, chunk.data(), chunk.size()), qint64(0));
        QCOMPARE(list->read(list->find(QStringLiteral("A")), 0, chunk.data(), chunk.size()), qint64(-EINVAL));
        // Another file.
        QCOMPARE(list->read(list->find(QStringLiteral("top.txt")), 1, chunk.data(), chunk.size()), qint64(2));
        QCOMPARE(chunk.left(2), QByteArray("op"));
        list.reset();
        object->Release();
    }

    void fileShorterThanAnnouncedIsAnError()
    {
        auto *object = new FakeDataObject({{QStringLiteral("liar"), false, "only ten b", 4096}});
        auto list = platform::PastedList::open(object, nullptr);
        QVERIFY(list);
        QByteArray chunk(4096, '\0');
        // Never a short count, which a reader would take for the end.
        QCOMPARE(list->read(0, 0, chunk.data(), chunk.size()), qint64(-EIO));
        list.reset();
        object->Release();
    }

    void fuseMount()
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            QSKIP("/dev/fuse is missing or not usable here: the FUSE paste target cannot be mounted");
        }
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // A mount folder left by a program that no longer runs.
        const QString stale = runtime.path() + QStringLiteral("/zb310a-paste/999999999-1");
        QVERIFY(QDir().mkpath(stale));

        bool alive = false;
        QString mountPoint;
        {
            auto target = platform::createFuseOleClipboard(runtime.path());
            QVERIFY2(target->isAvailable(), qPrintable(target->lastError()));
            QVERIFY(!QFileInfo::exists(stale));

            const QList<Item> items = sampleTree();
            auto *object = new FakeDataObject(items, &alive);
            QCOMPARE(target->setClipboard(object), S_OK);
            object->Release();   // the target keeps its own reference
            QVERIFY(alive);

            const QStringList paths = target->pastedPaths();
            QCOMPARE(paths.size(), 2);
            mountPoint = QFileInfo(paths.first()).absolutePath();
            QVERIFY(target->contains(paths.first()));
            QVERIFY(!target->contains(QDir::homePath()));
            QCOMPARE(QDir(paths.first()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted).size(), 3);

            QFile big(paths.first() + QStringLiteral("/B/数据.bin"));
            QCOMPARE(big.size(), qint64(items.at(3).contents.size()));
            QCOMPARE(QFileInfo(big).lastModified().toMSecsSinceEpoch(), qint64(1577836800000));
            QVERIFY(big.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
            QCOMPARE(big.readAll(), items.at(3).contents);
            QVERIFY(big.seek(3 * 1024 * 1024 + 5));
            QCOMPARE(big.read(100), items.at(3).contents.mid(3 * 1024 * 1024 + 5, 100));
            QVERIFY(big.seek(7));
            QCOMPARE(big.read(100), items.at(3).contents.mid(7, 100));
            big.close();
            QFile empty(paths.first() + QStringLiteral("/empty"));
            QVERIFY(empty.open(QIODevice::ReadOnly));
            QCOMPARE(empty.readAll(), QByteArray());
            empty.close();

            // Read only: nothing can be made or written in it.
            QFile made(paths.first() + QStringLiteral("/new"));
            QVERIFY(!made.open(QIODevice::WriteOnly));
            QFile written(paths.last());
            QVERIFY(!written.open(QIODevice::ReadWrite));

            // A hostile list is refused; the mount shows nothing of it.
            auto *hostile = new FakeDataObject({{QStringLiteral("../escape"), false, "x", -1}});
            QCOMPARE(target->setClipboard(hostile), E_FAIL);
            hostile->Release();
            QVERIFY(target->lastError().contains(QLatin1String("could leave")));
            QVERIFY(target->pastedPaths().isEmpty());
            QVERIFY(!alive);   // the earlier list was let go
            QVERIFY(!QFileInfo::exists(runtime.path() + QStringLiteral("/zb310a-paste/escape")));
            QCOMPARE(QDir(QFileInfo(mountPoint).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
        }
        // Unmounted and its folder removed.
        QVERIFY(!QFileInfo::exists(QFileInfo(mountPoint).absolutePath()));
    }
};

QTEST_GUILESS_MAIN(OleTest)
#include "oletest.moc"
