#include "clipboard/koleclipboardiobject.h"

#include <QThread>
#include <QVector>

#include <cstring>

#include "clipboard/clipboardlog.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardfileserver.h"
#include "transport/jqnetworkconnect.h"

using namespace ole;

// The trace of the data object and stream a paste target reads.
Q_LOGGING_CATEGORY(lcClipboardOle, "zb310a.clipboard.ole", QtInfoMsg)

namespace {

// The formats an entry of the object may hold a handle for.
constexpr DWORD kHandleTymeds = TYMED_HGLOBAL | TYMED_GDI | TYMED_MFPICT | TYMED_ENHMF;
// Chunk of CopyTo.
constexpr ULONG kCopyChunk = 64 * 1024;
// A GetData lindex at or above this selects file 0.
constexpr LONG kMaxLindex = 65535;

QString formatText(CLIPFORMAT format)
{
    const QString name = clipboardFormatName(format);
    return name.isEmpty() ? QString::number(format) : QStringLiteral("%1 (%2)").arg(format).arg(name);
}

} // namespace

// ---------------------------------------------------------------------------
// KOLEClipboardIObject

KOLEClipboardIObject::KOLEClipboardIObject() = default;

KOLEClipboardIObject::~KOLEClipboardIObject()
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::~KIObject";
    for (Entry *entry : qAsConst(entries_)) {
        ReleaseStgMedium(&entry->medium);
        delete entry;
    }
}

HRESULT KOLEClipboardIObject::QueryInterface(const IID &riid, void **object)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::QueryInterface";
    if (!object) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        AddRef();
        *object = static_cast<IDataObject *>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG KOLEClipboardIObject::AddRef()
{
    const ULONG before = refCount_.fetch_add(1);
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::AddRef: " << before;
    return before + 1;
}

ULONG KOLEClipboardIObject::Release()
{
    const ULONG before = refCount_.fetch_sub(1);
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::Release: " << before;
    if (before == 1) {
        delete this;
        return 0;
    }
    return before - 1;
}

int KOLEClipboardIObject::findFormatEtc(const FORMATETC *format) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        const FORMATETC &stored = entries_.at(i)->format;
        if (stored.cfFormat == format->cfFormat && (stored.tymed & format->tymed) && stored.dwAspect == format->dwAspect) {
            return i;
        }
    }
    return -1;
}

HRESULT KOLEClipboardIObject::copyMedium(STGMEDIUM *to, const STGMEDIUM &from, const FORMATETC &format)
{
    qCDebug(lcClipboardOle) << "CopyMedium: " << from.tymed;
    to->tymed = from.tymed;
    to->handle = nullptr;
    to->pUnkForRelease = from.pUnkForRelease;
    if (to->pUnkForRelease) {
        to->pUnkForRelease->AddRef();
    }
    switch (from.tymed) {
    case TYMED_NULL:
        return S_FALSE;
    case TYMED_HGLOBAL:
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
        to->hGlobal = OleDuplicateData(from.hGlobal, format.cfFormat, 0);
        return S_OK;
    case TYMED_ISTREAM: {
        const bool own = stream && from.pstm == static_cast<IStream *>(stream);
        if (own && stream->refCount() > 1) {
            // An earlier caller still reads it: one file at a time.
            if (to->pUnkForRelease) {
                to->pUnkForRelease->Release();
            }
            to->tymed = TYMED_NULL;
            to->pUnkForRelease = nullptr;
            return S_FALSE;
        }
        if (own) {
            stream->currentIndex = format.lindex < kMaxLindex ? format.lindex : 0;
        }
        to->pstm = from.pstm;
        if (to->pstm) {
            to->pstm->AddRef();
        }
        return S_OK;
    }
    case TYMED_ISTORAGE:
        to->pstg = from.pstg;
        if (to->pstg) {
            to->pstg->AddRef();
        }
        return S_OK;
    default:
        return DV_E_FORMATETC;
    }
}

HRESULT KOLEClipboardIObject::GetData(FORMATETC *formatIn, STGMEDIUM *medium)
{
    if (!formatIn || !medium) {
        return E_INVALIDARG;
    }
    qCDebug(lcClipboardOle).noquote() << "KOLEClipboardIObject::GetData pformatetcIn->cfFormat:" << formatText(formatIn->cfFormat)
                                      << " index: " << formatIn->lindex;
    const int index = findFormatEtc(formatIn);
    if (index < 0) {
        return DV_E_FORMATETC;
    }
    FORMATETC request = *formatIn;
    return copyMedium(medium, entries_.at(index)->medium, request);
}

HRESULT KOLEClipboardIObject::GetDataHere(FORMATETC *, STGMEDIUM *)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::GetDataHere";
    return E_NOTIMPL;
}

HRESULT KOLEClipboardIObject::QueryGetData(FORMATETC *format)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::QueryGetData";
    if (!format) {
        return E_INVALIDARG;
    }
    return findFormatEtc(format) >= 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT KOLEClipboardIObject::GetCanonicalFormatEtc(FORMATETC *, FORMATETC *)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::GetCanonicalFormatEtc";
    return E_NOTIMPL;
}

HRESULT KOLEClipboardIObject::SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release)
{
    qCDebug(lcClipboardOle).noquote() << "KOLEClipboardIObject::SetData" << (format ? formatText(format->cfFormat) : QString()) << release;
    if (!format || !medium || format->tymed != medium->tymed) {
        return E_INVALIDARG;
    }
    STGMEDIUM stored{};
    if (release) {
        stored = *medium;
    } else {
        const HRESULT hr = copyMedium(&stored, *medium, *format);
        if (FAILED(hr)) {
            return hr;
        }
        if ((stored.tymed & kHandleTymeds) && !stored.hGlobal && medium->hGlobal) {
            return E_OUTOFMEMORY;
        }
    }
    const int index = findFormatEtc(format);
    if (index >= 0) {
        Entry *entry = entries_.at(index);
        entry->format = *format;
        ReleaseStgMedium(&entry->medium);
        entry->medium = stored;
        return S_OK;
    }
    auto *entry = new Entry;
    entry->format = *format;
    entry->medium = stored;
    entries_.append(entry);
    return S_OK;
}

HRESULT KOLEClipboardIObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC **enumerator)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::EnumFormatEtc" << direction;
    if (!enumerator) {
        return E_INVALIDARG;
    }
    if (direction != DATADIR_GET) {
        *enumerator = nullptr;
        return E_NOTIMPL;
    }
    QVector<FORMATETC> formats;
    for (const Entry *entry : qAsConst(entries_)) {
        formats.append(entry->format);
    }
    return SHCreateStdEnumFmtEtc(UINT(formats.size()), formats.constData(), enumerator);
}

HRESULT KOLEClipboardIObject::DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::DAdvise";
    return E_NOTIMPL;
}

HRESULT KOLEClipboardIObject::DUnadvise(DWORD)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::DUnadvise";
    return E_NOTIMPL;
}

HRESULT KOLEClipboardIObject::EnumDAdvise(IEnumSTATDATA **)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIObject::EnumDAdvise";
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// KOLEClipboardIStream

KOLEClipboardIStream::KOLEClipboardIStream(const KClipboardFiles &files)
    : files(files)
{
}

KOLEClipboardIStream::~KOLEClipboardIStream()
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::~KIStream";
    if (channel) {
        KOLEClipboardBuffer *buffer = channel->fileServer->getBuffer();
        JQNetworkConnectSharedPointer running;
        {
            QMutexLocker locker(&buffer->mutex);
            running = buffer->resetLocked();
        }
        if (running) {
            running->close();
        }
        channel->stream = nullptr;
        channel->dataObject = nullptr;
        // The channel is free for the next paste.
        channel->busy = false;
    }
}

HRESULT KOLEClipboardIStream::QueryInterface(const IID &riid, void **object)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::QueryInterface";
    if (!object) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
        AddRef();
        *object = static_cast<IStream *>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG KOLEClipboardIStream::AddRef()
{
    const ULONG after = refCount_.fetch_add(1) + 1;
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::AddRef m_lRefCount:" << after;
    return after;
}

ULONG KOLEClipboardIStream::Release()
{
    const ULONG after = refCount_.fetch_sub(1) - 1;
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Release m_lRefCount:" << after;
    if (after == 0) {
        delete this;
    }
    return after;
}

HRESULT KOLEClipboardIStream::Read(void *buffer, ULONG cb, ULONG *read)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Read cb:" << cb << " ThreadId:" << QThread::currentThreadId();
    if (read) {
        *read = 0;
    }
    if (!buffer && cb) {
        return E_INVALIDARG;
    }
    if (!currentIndexValid() || !channel) {
        return E_FAIL;
    }
    const KFileInfo &file = files.list.at(currentIndex);
    KOLEClipboardBuffer *received = channel->fileServer->getBuffer();
    if (!requested) {
        JQNetworkConnectSharedPointer running;
        {
            QMutexLocker locker(&received->mutex);
            running = received->resetLocked();
            received->ownerIp = channel->ownerIp;
            received->fileName = file.fileName;
            received->fileSize = qint64(size);
            received->expecting = true;
        }
        if (running) {
            running->close();
        }
        channel->client->sendRequireFile(file.absolutePath());
        requested = true;
    }
    if (position >= size) {
        return S_OK;
    }

    QMutexLocker locker(&received->mutex);
    for (int round = 0; received->unreadLocked() == 0; ++round) {
        if (received->failed) {
            qCWarning(lcClipboard).noquote() << "[Error] KOLEClipboardIStream: the transfer of" << file.fileName << "ended at"
                                             << position << "of" << size << "bytes";
            return STG_E_READFAULT;
        }
        if (round >= kWaitRounds) {
            qCWarning(lcClipboard).noquote() << "[Error] KOLEClipboardIStream: no data for" << file.fileName << "at" << position;
            return S_FALSE;
        }
        // Woken as soon as bytes arrive; the round bounds the wait.
        received->changed.wait(&received->mutex, kWaitRoundMs);
    }
    const quint64 n = quint64(received->takeLocked(static_cast<char *>(buffer), qint64(qMin<quint64>(cb, size - position))));
    const JQNetworkConnectSharedPointer resume = received->tookLocked();
    const qint32 flag = received->activeFlag;
    locker.unlock();
    if (resume) {
        resume->resumeFileDataRequests(flag);
    }
    position += n;
    if (read) {
        *read = ULONG(n);
    }
    return S_OK;
}

HRESULT KOLEClipboardIStream::Write(const void *, ULONG, ULONG *written)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Write";
    if (written) {
        *written = 0;
    }
    return S_OK;
}

HRESULT KOLEClipboardIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *newPosition)
{
    Q_UNUSED(move);
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Seek dwOrigin:" << origin;
    switch (origin) {
    case STREAM_SEEK_SET:
        if (newPosition) {
            newPosition->QuadPart = position;
        }
        return S_OK;
    case STREAM_SEEK_CUR:
        if (!currentIndexValid()) {
            return E_FAIL;
        }
        position = 0;
        size = files.list.at(currentIndex).fileSize();
        if (channel) {
            KOLEClipboardBuffer *buffer = channel->fileServer->getBuffer();
            JQNetworkConnectSharedPointer running;
            {
                QMutexLocker locker(&buffer->mutex);
                running = buffer->resetLocked();
            }
            if (running) {
                running->close();
            }
        }
        requested = false;
        // The stream's position after starting a file.
        if (newPosition) {
            newPosition->QuadPart = 0;
        }
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT KOLEClipboardIStream::SetSize(ULARGE_INTEGER)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::SetSize";
    return S_OK;
}

HRESULT KOLEClipboardIStream::CopyTo(IStream *target, ULARGE_INTEGER cb, ULARGE_INTEGER *read, ULARGE_INTEGER *written)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::CopyTo";
    if (!target) {
        return E_INVALIDARG;
    }
    quint64 totalRead = 0;
    quint64 totalWritten = 0;
    QByteArray chunk(int(kCopyChunk), '\0');
    HRESULT hr = S_OK;
    while (totalRead < cb.QuadPart) {
        ULONG got = 0;
        hr = Read(chunk.data(), ULONG(qMin<quint64>(kCopyChunk, cb.QuadPart - totalRead)), &got);
        if (FAILED(hr) || got == 0) {
            break;
        }
        totalRead += got;
        ULONG put = 0;
        hr = target->Write(chunk.constData(), got, &put);
        totalWritten += put;
        if (FAILED(hr)) {
            break;
        }
    }
    if (read) {
        read->QuadPart = totalRead;
    }
    if (written) {
        written->QuadPart = totalWritten;
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT KOLEClipboardIStream::Commit(DWORD)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Commit";
    return S_OK;
}

HRESULT KOLEClipboardIStream::Revert()
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Revert";
    return S_OK;
}

HRESULT KOLEClipboardIStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::LockRegion";
    return S_OK;
}

HRESULT KOLEClipboardIStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::UnlockRegion";
    return S_OK;
}

HRESULT KOLEClipboardIStream::Stat(STATSTG *stat, DWORD flags)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Stat";
    if (!stat) {
        return E_INVALIDARG;
    }
    std::memset(stat, 0, sizeof(STATSTG));
    stat->type = STGTY_STREAM;
    if (!currentIndexValid()) {
        return S_OK;
    }
    const KFileInfo &file = files.list.at(currentIndex);
    stat->cbSize.QuadPart = file.fileSize();
    stat->mtime = {file.findData.ftLastWriteTime.dwLowDateTime, file.findData.ftLastWriteTime.dwHighDateTime};
    stat->ctime = {file.findData.ftCreationTime.dwLowDateTime, file.findData.ftCreationTime.dwHighDateTime};
    stat->atime = {file.findData.ftLastAccessTime.dwLowDateTime, file.findData.ftLastAccessTime.dwHighDateTime};
    if (!(flags & STATFLAG_NONAME)) {
        const size_t units = size_t(file.fileName.size()) + 1;
        stat->pwcsName = static_cast<WCHAR *>(CoTaskMemAlloc(units * sizeof(WCHAR)));
        std::memcpy(stat->pwcsName, file.fileName.utf16(), units * sizeof(WCHAR));
    }
    return S_OK;
}

HRESULT KOLEClipboardIStream::Clone(IStream **copy)
{
    qCDebug(lcClipboardOle) << "KOLEClipboardIStream::Clone";
    if (copy) {
        *copy = nullptr;
    }
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Building the object

namespace KOLEClipboardFormats {

CLIPFORMAT fileGroupDescriptorW() { return RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW); }
CLIPFORMAT asyncFlag() { return RegisterClipboardFormatW(CFSTR_ASYNCFLAG); }
CLIPFORMAT uiDisplayed() { return RegisterClipboardFormatW(CFSTR_UIDISPLAYED); }
CLIPFORMAT preferredDropEffect() { return RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT); }
CLIPFORMAT fileContents() { return RegisterClipboardFormatW(CFSTR_FILECONTENTS); }

HGLOBAL buildFileGroupDescriptor(const KClipboardFiles &files)
{
    const int count = files.list.size();
    HGLOBAL block = GlobalAlloc(GHND, sizeof(UINT) + size_t(count) * sizeof(FILEDESCRIPTORW));
    if (!block) {
        return nullptr;
    }
    auto *bytes = static_cast<char *>(GlobalLock(block));
    const UINT items = UINT(count);
    std::memcpy(bytes, &items, sizeof(items));
    for (int i = 0; i < count; ++i) {
        const KFileInfo &file = files.list.at(i);
        const QString name = file.relativePath.isEmpty() ? file.fileName : file.relativePath + QLatin1Char('/') + file.fileName;
        if (name.size() >= MAX_PATH) {
            qCWarning(lcClipboard).noquote() << "[Error] a name of" << name.size() << "characters does not fit the file group descriptor:"
                                             << name.left(80);
            GlobalUnlock(block);
            GlobalFree(block);
            return nullptr;
        }
        FILEDESCRIPTORW record;
        std::memset(&record, 0, sizeof(record));
        record.dwFlags = FD_ATTRIBUTES | FD_CREATETIME | FD_ACCESSTIME | FD_WRITESTIME | FD_FILESIZE | FD_PROGRESSUI | FD_UNICODE;
        const KFindData &find = file.findData;
        record.dwFileAttributes = find.dwFileAttributes;
        record.ftCreationTime = {find.ftCreationTime.dwLowDateTime, find.ftCreationTime.dwHighDateTime};
        record.ftLastAccessTime = {find.ftLastAccessTime.dwLowDateTime, find.ftLastAccessTime.dwHighDateTime};
        record.ftLastWriteTime = {find.ftLastWriteTime.dwLowDateTime, find.ftLastWriteTime.dwHighDateTime};
        record.nFileSizeHigh = find.nFileSizeHigh;
        record.nFileSizeLow = find.nFileSizeLow;
        std::memcpy(record.cFileName, name.utf16(), size_t(name.size()) * sizeof(WCHAR));
        std::memcpy(bytes + sizeof(UINT) + size_t(i) * sizeof(FILEDESCRIPTORW), &record, sizeof(record));
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL buildDword(DWORD value)
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DWORD));
    if (block) {
        std::memcpy(GlobalLock(block), &value, sizeof(value));
        GlobalUnlock(block);
    }
    return block;
}

KOLEClipboardIObject *buildDataObject(const KClipboardFiles &files, KOLEClipboardIStream **streamOut)
{
    HGLOBAL descriptor = buildFileGroupDescriptor(files);
    if (!descriptor) {
        return nullptr;
    }
    auto *stream = new KOLEClipboardIStream(files);
    auto *object = new KOLEClipboardIObject;

    const CLIPFORMAT flatFormats[] = {fileGroupDescriptorW(), asyncFlag(), uiDisplayed(), preferredDropEffect()};
    const HGLOBAL flatBlocks[] = {descriptor, buildDword(1), buildDword(1), buildDword(1)};
    for (int i = 0; i < 4; ++i) {
        FORMATETC format{flatFormats[i], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = flatBlocks[i];
        // The object keeps a copy; the blocks built here are freed.
        object->SetData(&format, &medium, false);
        GlobalFree(flatBlocks[i]);
    }
    FORMATETC contents{fileContents(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    STGMEDIUM medium{};
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    // The object takes the stream's first reference.
    object->SetData(&contents, &medium, true);
    object->stream = stream;
    if (streamOut) {
        *streamOut = stream;
    }
    return object;
}

} // namespace KOLEClipboardFormats
