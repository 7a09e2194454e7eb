#include "platform/ole/ole.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QVector>

#include <atomic>
#include <limits>
#include <cstdlib>
#include <cstring>

namespace ole {

bool operator==(const GUID &a, const GUID &b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct GlobalBlock
{
    QByteArray bytes;
};

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    Q_UNUSED(flags);   // blocks are always zero-initialised
    if (bytes > size_t(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    auto *block = new GlobalBlock;
    block->bytes = QByteArray(int(bytes), '\0');
    return block;
}

void *GlobalLock(HGLOBAL block)
{
    return block ? block->bytes.data() : nullptr;
}

bool GlobalUnlock(HGLOBAL block)
{
    Q_UNUSED(block);
    return false;
}

size_t GlobalSize(HGLOBAL block)
{
    return block ? size_t(block->bytes.size()) : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    delete block;
    return nullptr;
}

void *CoTaskMemAlloc(size_t bytes)
{
    return std::malloc(bytes ? bytes : 1);
}

void CoTaskMemFree(void *memory)
{
    std::free(memory);
}

namespace {

struct FormatRegistry
{
    QMutex mutex;
    QHash<QString, CLIPFORMAT> byName;
    QVector<QString> names;   // index: format - 0xC000
};

FormatRegistry &registry()
{
    static FormatRegistry formats;
    return formats;
}

constexpr CLIPFORMAT kFirstRegisteredFormat = 0xC000;

} // namespace

CLIPFORMAT RegisterClipboardFormatW(const WCHAR *name)
{
    if (!name || !*name) {
        return 0;
    }
    const QString key = QString::fromUtf16(name);
    FormatRegistry &formats = registry();
    QMutexLocker locker(&formats.mutex);
    // Names compare without regard to case, as the system's do.
    const QString folded = key.toCaseFolded();
    auto it = formats.byName.constFind(folded);
    if (it != formats.byName.constEnd()) {
        return it.value();
    }
    if (formats.names.size() >= 0x3FFF) {
        return 0;
    }
    const CLIPFORMAT format = CLIPFORMAT(kFirstRegisteredFormat + formats.names.size());
    formats.names.append(key);
    formats.byName.insert(folded, format);
    return format;
}

QString clipboardFormatName(CLIPFORMAT format)
{
    FormatRegistry &formats = registry();
    QMutexLocker locker(&formats.mutex);
    const int index = int(format) - kFirstRegisteredFormat;
    return (index >= 0 && index < formats.names.size()) ? formats.names.at(index) : QString();
}

void ReleaseStgMedium(STGMEDIUM *medium)
{
    if (!medium) {
        return;
    }
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm) {
                medium->pstm->Release();
            }
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg) {
                medium->pstg->Release();
            }
            break;
        default:
            break;
        }
    }
    medium->tymed = TYMED_NULL;
    medium->handle = nullptr;
    medium->pUnkForRelease = nullptr;
}

HGLOBAL OleDuplicateData(HGLOBAL source, CLIPFORMAT format, UINT flags)
{
    Q_UNUSED(format);
    if (!source) {
        return nullptr;
    }
    HGLOBAL copy = GlobalAlloc(flags ? flags : GHND, GlobalSize(source));
    if (copy) {
        copy->bytes = source->bytes;
        copy->bytes.detach();
    }
    return copy;
}

namespace {

class StdEnumFormatEtc final : public IEnumFORMATETC
{
public:
    explicit StdEnumFormatEtc(QVector<FORMATETC> formats, int position = 0)
        : formats_(std::move(formats))
        , position_(position)
    {
    }

    HRESULT QueryInterface(const IID &riid, void **object) override
    {
        if (!object) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IEnumFORMATETC) {
            AddRef();
            *object = static_cast<IEnumFORMATETC *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override
    {
        const ULONG left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT Next(ULONG count, FORMATETC *formats, ULONG *fetched) override
    {
        if (!formats || (count > 1 && !fetched)) {
            return E_INVALIDARG;
        }
        ULONG n = 0;
        while (n < count && position_ < formats_.size()) {
            formats[n++] = formats_.at(position_++);
        }
        if (fetched) {
            *fetched = n;
        }
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        const qint64 target = qint64(position_) + count;
        position_ = int(qMin<qint64>(target, formats_.size()));
        return target <= formats_.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFORMATETC **copy) override
    {
        if (!copy) {
            return E_POINTER;
        }
        *copy = new StdEnumFormatEtc(formats_, position_);
        return S_OK;
    }

private:
    std::atomic<ULONG> count_{1};
    QVector<FORMATETC> formats_;
    int position_;
};

} // namespace

HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC *formats, IEnumFORMATETC **enumerator)
{
    if (!enumerator || (count && !formats)) {
        return E_INVALIDARG;
    }
    QVector<FORMATETC> copies;
    copies.reserve(int(count));
    for (UINT i = 0; i < count; ++i) {
        copies.append(formats[i]);
    }
    *enumerator = new StdEnumFormatEtc(std::move(copies));
    return S_OK;
}

HRESULT OleInitialize(void *reserved)
{
    Q_UNUSED(reserved);
    thread_local bool initialised = false;
    if (initialised) {
        return S_FALSE;
    }
    initialised = true;
    return S_OK;
}

} // namespace ole
