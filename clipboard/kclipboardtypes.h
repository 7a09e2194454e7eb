#ifndef KCLIPBOARDTYPES_H
#define KCLIPBOARDTYPES_H

// The values the clipboard-sharing library passes around: the description of
// copied files, the addresses of one pair of computers, and the push mode.

#include <QList>
#include <QMetaType>
#include <QString>

#include "clipboard/kpastekit_export.h"

// A 64-bit count of 100-ns ticks since 1601-01-01 UTC, split into two words
// (the file-time form both sides of a clipboard connection exchange).
struct KFileTime
{
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;
};

// The file system's record of one item, laid out like the find record peers
// exchange (attributes, three times, size in two words, two reserved words,
// the name and the short name as UTF-16, NUL-terminated).
struct KFindData
{
    quint32 dwFileAttributes = 0;
    KFileTime ftCreationTime;
    KFileTime ftLastAccessTime;
    KFileTime ftLastWriteTime;
    quint32 nFileSizeHigh = 0;
    quint32 nFileSizeLow = 0;
    quint32 dwReserved0 = 0;
    quint32 dwReserved1 = 0;
    char16_t cFileName[260] = {};
    char16_t cAlternateFileName[14] = {};
};

// Attribute bits of dwFileAttributes.
namespace KFileAttributes {
constexpr quint32 ReadOnly = 0x1;
constexpr quint32 Hidden = 0x2;
constexpr quint32 Directory = 0x10;
constexpr quint32 Archive = 0x20;
}

// One copied file or folder. Its absolute path on the computer that copied it
// is basePath + "/" + relativePath + "/" + fileName with every "//" made "/":
// relativePath is "" for a copied item itself and "/A/B" for an item inside
// the copied folder A, in its subfolder B.
struct KPASTEKIT_EXPORT KFileInfo
{
    KFindData findData;
    char16_t displayName[260] = {};
    QString basePath;
    QString relativePath;
    QString fileName;
    bool isDir = false;

    QString absolutePath() const;
    quint64 fileSize() const { return (quint64(findData.nFileSizeHigh) << 32) | findData.nFileSizeLow; }
};

using KFileInfoList = QList<KFileInfo>;

// A copied file list: the folder that holds the copied items, and the items
// with everything inside copied folders, each folder before its contents.
struct KClipboardFiles
{
    QString basePath;
    KFileInfoList list;
};

// The two ends of one clipboard connection.
struct KOLEClipboardSettings
{
    QString localHost;            // this computer's LAN address
    quint16 localMsgPort = 0;     // this side's message server (33333)
    quint16 localFilePort = 0;    // this side's first file port (34333)
    QString remoteHost;           // the peer's LAN address
    quint16 remoteMsgPort = 0;    // the peer's message server (33333)
    quint16 remoteFilePort = 0;   // the peer's file port (34333)
    // Largest text (UTF-8) or encoded image that is sent or accepted, in
    // bytes: a peer cannot make this program hold more than about this much
    // per message, whatever it declares.
    qint64 maxItemBytes = kDefaultMaxItemBytes;

    static constexpr qint64 kDefaultMaxItemBytes = 256LL * 1024 * 1024;
};

// When a change of the local clipboard goes to the peer.
enum KOLECLipboardType {
    KOLECLipboardPushEveryChange = 0,  // at once
    KOLECLipboardHoldUntilPushed = 1,  // when sendClipboard() is called (the clipboard follows the mouse)
};

Q_DECLARE_METATYPE(KFileInfo)
Q_DECLARE_METATYPE(KFileInfoList)
Q_DECLARE_METATYPE(KClipboardFiles)

#endif // KCLIPBOARDTYPES_H
