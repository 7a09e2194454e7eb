#include "platform/ole/pastedlist.h"

#include <QSet>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr quint64 kTicksPerMsec = 10000;
constexpr quint64 kTicksTo1970 = 116444736000000000ULL;
constexpr qint64 kSkipChunk = 256 * 1024;

qint64 fileTimeToMsecs(const ole::FILETIME &time)
{
    const quint64 ticks = (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks < kTicksTo1970) {
        return 0;
    }
    return qint64((ticks - kTicksTo1970) / kTicksPerMsec);
}

ole::FORMATETC formatOf(const char16_t *name, ole::DWORD tymed, ole::LONG lindex)
{
    return ole::FORMATETC{ole::RegisterClipboardFormatW(name), nullptr, ole::DVASPECT_CONTENT, lindex, tymed};
}

} // namespace

bool isSafeName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

std::shared_ptr<PastedList> PastedList::open(ole::IDataObject *object, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error) {
            *error = reason;
        }
        return std::shared_ptr<PastedList>();
    };
    if (!object) {
        return fail(QStringLiteral("no data object"));
    }
    ole::FORMATETC format = formatOf(ole::CFSTR_FILEDESCRIPTORW, ole::TYMED_HGLOBAL, -1);
    ole::STGMEDIUM medium{};
    if (object->GetData(&format, &medium) != ole::S_OK || medium.tymed != ole::TYMED_HGLOBAL) {
        ole::ReleaseStgMedium(&medium);
        return fail(QStringLiteral("the data object offers no file group descriptor"));
    }
    const size_t bytes = ole::GlobalSize(medium.hGlobal);
    const char *data = static_cast<const char *>(ole::GlobalLock(medium.hGlobal));
    ole::UINT count = 0;
    if (bytes >= sizeof(count)) {
        std::memcpy(&count, data, sizeof(count));
    }
    if (bytes < sizeof(count) || (bytes - sizeof(count)) / sizeof(ole::FILEDESCRIPTORW) < count) {
        ole::ReleaseStgMedium(&medium);
        return fail(QStringLiteral("the file group descriptor is shorter than its count"));
    }

    std::shared_ptr<PastedList> list(new PastedList);
    QSet<QString> folders;
    QString reason;
    for (ole::UINT i = 0; i < count && reason.isEmpty(); ++i) {
        ole::FILEDESCRIPTORW record;
        std::memcpy(&record, data + sizeof(count) + size_t(i) * sizeof(record), sizeof(record));
        int length = 0;
        while (length < ole::MAX_PATH && record.cFileName[length]) {
            ++length;
        }
        if (length == ole::MAX_PATH) {
            reason = QStringLiteral("item %1: its name has no end").arg(i);
            break;
        }
        const QString name = QString::fromUtf16(record.cFileName, length);
        // The shell writes "folder/name"; a leading "/" stands for the top.
        QStringList parts = name.split(QLatin1Char('/'));
        if (!parts.isEmpty() && parts.first().isEmpty()) {
            parts.removeFirst();
        }
        for (const QString &part : qAsConst(parts)) {
            if (!isSafeName(part)) {
                reason = QStringLiteral("item %1: the name \"%2\" could leave the list").arg(i).arg(name.left(80));
                break;
            }
        }
        if (!reason.isEmpty() || parts.isEmpty()) {
            if (reason.isEmpty()) {
                reason = QStringLiteral("item %1 has no name").arg(i);
            }
            break;
        }
        Entry entry;
        entry.path = parts.join(QLatin1Char('/'));
        entry.isDir = (record.dwFlags & ole::FD_ATTRIBUTES) && (record.dwFileAttributes & ole::FILE_ATTRIBUTE_DIRECTORY);
        entry.size = entry.isDir ? 0 : ((quint64(record.nFileSizeHigh) << 32) | record.nFileSizeLow);
        entry.modifiedMsecs = fileTimeToMsecs(record.ftLastWriteTime);
        entry.accessedMsecs = fileTimeToMsecs(record.ftLastAccessTime);
        entry.createdMsecs = fileTimeToMsecs(record.ftCreationTime);
        if (list->byPath_.contains(entry.path)) {
            reason = QStringLiteral("item %1: \"%2\" is named twice").arg(i).arg(entry.path.left(80));
            break;
        }
        // Every folder on the way must be a folder of the list, not a file.
        QString parent;
        for (int p = 0; p + 1 < parts.size(); ++p) {
            parent = p ? parent + QLatin1Char('/') + parts.at(p) : parts.at(p);
            const int at = list->byPath_.value(parent, -1);
            if (at >= 0 && !list->entries_.at(at).isDir) {
                reason = QStringLiteral("item %1: \"%2\" lies inside a file").arg(i).arg(entry.path.left(80));
                break;
            }
            if (at < 0) {
                // A folder the list does not name itself: shown all the same.
                Entry folder;
                folder.path = parent;
                folder.isDir = true;
                folder.modifiedMsecs = entry.modifiedMsecs;
                list->byPath_.insert(folder.path, list->entries_.size());
                list->entries_.append(folder);
            }
        }
        if (!reason.isEmpty()) {
            break;
        }
        list->byPath_.insert(entry.path, list->entries_.size());
        list->entries_.append(entry);
    }
    ole::ReleaseStgMedium(&medium);
    if (!reason.isEmpty()) {
        return fail(reason);
    }
    object->AddRef();
    list->object_ = object;
    return list;
}

PastedList::~PastedList()
{
    endFile();
    if (object_) {
        object_->Release();
    }
}

void PastedList::openFile(int index)
{
    QMutexLocker locker(&mutex_);
    failed_.remove(index);
}

int PastedList::find(const QString &path) const
{
    return byPath_.value(path, -1);
}

QStringList PastedList::children(const QString &folder) const
{
    QStringList names;
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    for (const Entry &entry : entries_) {
        if (entry.path.startsWith(prefix) && entry.path.size() > prefix.size()
            && entry.path.indexOf(QLatin1Char('/'), prefix.size()) < 0) {
            names << entry.path.mid(prefix.size());
        }
    }
    return names;
}

void PastedList::endFile()
{
    if (stream_) {
        stream_->Release();
        stream_ = nullptr;
    }
    current_ = -1;
    position_ = 0;
    kept_.clear();
}

bool PastedList::startFile(int index)
{
    endFile();
    // The lindex of a file is its place in the descriptor; folders the
    // descriptor did not name come after and are never read.
    ole::FORMATETC format = formatOf(ole::CFSTR_FILECONTENTS, ole::TYMED_ISTREAM, index);
    ole::STGMEDIUM medium{};
    if (object_->GetData(&format, &medium) != ole::S_OK || medium.tymed != ole::TYMED_ISTREAM || !medium.pstm) {
        ole::ReleaseStgMedium(&medium);
        return false;
    }
    ole::IStream *stream = medium.pstm;
    stream->AddRef();
    ole::ReleaseStgMedium(&medium);
    ole::LARGE_INTEGER zero{0};
    if (ole::FAILED(stream->Seek(zero, ole::STREAM_SEEK_CUR, nullptr))) {
        stream->Release();
        return false;
    }
    stream_ = stream;
    current_ = index;
    return true;
}

qint64 PastedList::pull(char *buffer, qint64 size)
{
    const quint64 left = entries_.at(current_).size - quint64(position_);
    const ole::ULONG want = ole::ULONG(qMin<quint64>(quint64(size), qMin<quint64>(left, 1u << 30)));
    if (want == 0) {
        return 0;
    }
    ole::ULONG got = 0;
    const ole::HRESULT hr = stream_->Read(buffer, want, &got);
    if (hr != ole::S_OK || got == 0 || got > want) {
        // Given up, failed, or ended before the announced size.
        return -EIO;
    }
    position_ += got;
    kept_.append(buffer, int(got));
    // Trimmed in large steps, so that keeping costs each byte one copy.
    if (kept_.size() > 2 * kKeptBytes) {
        kept_.remove(0, int(kept_.size() - kKeptBytes));
    }
    return got;
}

qint64 PastedList::read(int index, qint64 offset, char *buffer, qint64 size)
{
    if (index < 0 || index >= entries_.size() || entries_.at(index).isDir || offset < 0 || size < 0) {
        return -EINVAL;
    }
    QMutexLocker locker(&mutex_);
    const quint64 fileSize = entries_.at(index).size;
    if (quint64(offset) >= fileSize || size == 0) {
        return 0;
    }
    if (failed_.contains(index)) {
        return -EIO;
    }
    size = qint64(qMin<quint64>(quint64(size), fileSize - quint64(offset)));
    const qint64 keptFrom = position_ - kept_.size();
    if (current_ != index || offset < keptFrom) {
        // Another file, or bytes no longer kept: ask for the file again.
        if (!startFile(index)) {
            endFile();
            failed_.insert(index);
            return -EIO;
        }
    }
    qint64 done = 0;
    if (offset < position_) {
        const qint64 from = offset - (position_ - kept_.size());
        done = qMin<qint64>(size, kept_.size() - from);
        std::memcpy(buffer, kept_.constData() + from, size_t(done));
    }
    // A read ahead of the stream: read and keep what lies before it.
    QByteArray skip;
    while (offset + done > position_) {
        if (skip.isEmpty()) {
            skip.resize(int(kSkipChunk));
        }
        const qint64 got = pull(skip.data(), qMin<qint64>(kSkipChunk, offset + done - position_));
        if (got < 0) {
            endFile();
            failed_.insert(index);
            return got;
        }
    }
    while (done < size) {
        const qint64 got = pull(buffer + done, size - done);
        if (got < 0) {
            // Never a short count: a paste target takes it for the end of the file.
            endFile();
            failed_.insert(index);
            return got;
        }
        done += got;
    }
    return done;
}

} // namespace platform
