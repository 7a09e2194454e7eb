#ifndef KCLIPBOARDFILES_H
#define KCLIPBOARDFILES_H

// Copied file lists: built from the local clipboard and file system, written
// to and read from the message peers exchange, and the check of a peer's
// request against the list this side offered.

#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include "clipboard/kclipboardtypes.h"

namespace KClipboardFileList {

// A list never holds more items than this, in either direction: each item
// costs about 1.2 KiB in memory, so this bounds a list at about 120 MiB.
constexpr int kMaxItems = 100000;

// File times are 100-ns ticks since 1601-01-01 UTC; Unix times count from 1970.
constexpr quint64 kTicksPerMillisecond = 10000;
constexpr quint64 kTicksFrom1601To1970 = 116444736000000000ULL;

quint64 fileTimeToTicks(const KFileTime &time);
KFileTime ticksToFileTime(quint64 ticks);
KFileTime fileTimeFromMsecsSinceEpoch(qint64 msecs);

// Replaces every "%" followed by two hexadecimal digits by that byte; any
// other byte, and a "%" that is not followed by two hex digits, stays.
QByteArray percentDecode(const QByteArray &text);

// The local paths of the items named by a clipboard's file-URL text
// ("text/uri-list" or "x-special/gnome-copied-files"), in clipboard order.
// Non-file URLs and comment lines are skipped.
QStringList pathsFromUriText(const QByteArray &text);

// The find record of one item (false when the file system cannot find it):
// attributes from its type, name and permissions, its times and size.
bool findData(const QString &path, KFindData *out);

// Builds the list for the copied items: each item, and for a folder
// everything inside it (hidden items excluded, folders first, each group by
// name, every folder before its contents). Items that do not exist are left
// out; a link inside a copied folder that leads outside it is left out, and
// a linked folder is not entered (no loops). False (and an empty list) when
// the items hold more than kMaxItems entries.
bool build(const QStringList &paths, KClipboardFiles *out);

// The list as the file-list object of a "SetClipboardToFiles" message.
QJsonObject toJson(const KClipboardFiles &files);

// Reads a peer's file-list object. Numbers that are missing or not plain
// decimal text in range read as 0. False, with a reason in *error, when an
// entry could name something outside the list's folder: a relativePath that
// is not "" or "/name/name...", a name that is empty, ".", ".." or holds "/"
// or NUL; or when the list is longer than kMaxItems.
bool fromJson(const QJsonObject &object, KClipboardFiles *out, QString *error = nullptr);

// Whether a canonical path is the canonical root or lies inside it.
bool isInside(const QString &canonicalPath, const QString &canonicalRoot);

// Decimal text of an unsigned value as it travels.
bool parseUnsigned(const QString &text, quint64 max, quint64 *out);

} // namespace KClipboardFileList

// The file list this side offered to the peer, and the question whether a
// path the peer asks for is one of it. Thread-safe: the peer manager sets it,
// the message server asks from the transport's threads.
class KOfferedFiles
{
public:
    void set(const KClipboardFiles &files);
    void clear();

    // The file's canonical path when path names a regular file of the offered
    // list (compared after making both canonical); empty otherwise. A path
    // with a ".." component, a relative path, and a link that leads out of
    // the copied items are refused.
    QString resolve(const QString &path) const;

private:
    mutable QMutex mutex_;
    QSet<QString> entries_;   // canonical paths of every offered item
    QStringList roots_;       // canonical paths of the copied items themselves
};

#endif // KCLIPBOARDFILES_H
