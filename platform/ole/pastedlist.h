#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "platform/ole/ole.h"

namespace platform {

// A pasted file list as a paste target sees it: the items of the data
// object's file group descriptor, and each file's bytes read through its
// "FileContents" stream. Holds a reference to the data object while it
// lives. Thread-safe: reads of one list are served one at a time, as the
// object serves one file at a time.
class PastedList
{
public:
    struct Entry
    {
        QString path;        // relative, "/"-separated, every component checked
        bool isDir = false;
        quint64 size = 0;
        qint64 modifiedMsecs = 0;   // since 1970-01-01 UTC
        qint64 accessedMsecs = 0;
        qint64 createdMsecs = 0;
    };

    // The list of object's descriptor, or null with the reason in *error.
    // A descriptor whose names could leave the list's folder, or name one
    // item twice, is refused as a whole.
    static std::shared_ptr<PastedList> open(ole::IDataObject *object, QString *error);
    ~PastedList();

    const QVector<Entry> &entries() const { return entries_; }
    // Index of the entry with this relative path; -1 when none.
    int find(const QString &path) const;
    // The names directly inside a folder ("" for the top level), in list order.
    QStringList children(const QString &folder) const;
    // The top-level items.
    QStringList topLevel() const { return children(QString()); }

    // Reads up to size bytes of file entry index at offset into buffer: the
    // count read (0 at the end), or a negative errno: -EIO when the stream
    // fails, gives up, or ends before the announced size.
    // A file whose read failed keeps failing at once (the reads a kernel
    // issues ahead of the reader would otherwise each ask again and wait)
    // until it is opened anew: openFile() forgets the failure.
    qint64 read(int index, qint64 offset, char *buffer, qint64 size);
    void openFile(int index);

    // Bytes of the current file kept behind the read position, so that a
    // reader a little out of order is served without asking again.
    static constexpr qint64 kKeptBytes = 2 * 1024 * 1024;

private:
    PastedList() = default;
    bool startFile(int index);
    void endFile();
    // Reads from the stream at position_; appends to kept_. Negative errno on failure.
    qint64 pull(char *buffer, qint64 size);

    ole::IDataObject *object_ = nullptr;
    QVector<Entry> entries_;
    QHash<QString, int> byPath_;

    QMutex mutex_;
    ole::IStream *stream_ = nullptr;
    int current_ = -1;
    qint64 position_ = 0;     // bytes of the current file read from the stream
    QByteArray kept_;         // the last bytes before position_
    QSet<int> failed_;        // files whose last read failed
};

// The names a paste target refuses: empty, ".", "..", with "/" or NUL.
bool isSafeName(const QString &name);

} // namespace platform
