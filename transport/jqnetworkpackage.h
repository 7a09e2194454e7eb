#ifndef JQNETWORKPACKAGE_H
#define JQNETWORKPACKAGE_H

#include <QByteArray>
#include <memory>
#include <QFileInfo>
#include <QList>
#include <QVariantMap>

#include "transport/jqnetworkfoundation.h"

// One unit on the wire of the network transport.
//
// Wire format: a 24-byte head, packed, every multi-byte field a signed
// little-endian integer, followed by metaDataCurrentSize bytes of metadata
// (when > 0) and payloadDataCurrentSize bytes of payload (when > 0). No length
// prefix, trailer or checksum.
//
//   offset width field
//   0      1     head mark, always 0x7D ('}')
//   1      1     packageFlag: 1 DataTransport, 2 DataRequest,
//                3 FileDataTransport, 4 FileDataRequest
//   2      4     randomFlag (> 0): one transfer, all its fragments and requests
//   6      1     metaDataEncoding: 1 plain, 2 compressed
//   7      4     metaDataTotalSize (-1: no metadata)
//   11     4     metaDataCurrentSize (0 or the whole; -1: none)
//   15     1     payloadDataEncoding: 1 plain, 2 compressed
//   16     4     payloadDataTotalSize (whole payload, uncompressed; -1: none)
//   20     4     payloadDataCurrentSize (bytes that follow, as sent; -1: none)
//
// Metadata is compact UTF-8 JSON: {"appendData":{...},"targetActionFlag":"..."}
// plus, in the first fragment of a file, "fileName", "fileSize",
// "filePermissions", "fileCreatedTime", "fileLastReadTime" and
// "fileLastModifiedTime". A compressed block is qCompress() output at level 4:
// a 4-byte big-endian uncompressed length, then a zlib stream.
//
// Example: the payload "hi" for action "echo" with randomFlag 7, uncompressed:
//   7D 01 07000000 01 2B000000 2B000000 01 02000000 02000000
//   {"appendData":{},"targetActionFlag":"echo"} 68 69
// (43 = 0x2B bytes of metadata, then the 2 payload bytes "hi"),
// and the head-only request for its next fragment:
//   7D 02 07000000 01 FFFFFFFF FFFFFFFF 01 FFFFFFFF FFFFFFFF
class JQNetworkPackage
{
public:
    enum PackageFlag : qint8 {
        DataTransportPackage = 1,
        DataRequestPackage = 2,
        FileDataTransportPackage = 3,
        FileDataRequestPackage = 4,
    };
    enum Encoding : qint8 {
        PlainEncoding = 1,
        CompressedEncoding = 2,
    };

    static constexpr int headSize = 24;
    static constexpr quint8 headMark = 0x7D;
    // qCompress() level the sender uses.
    static constexpr int compressionLevel = 4;

    JQNetworkPackage() = default;

    // A whole package as it lies in a receive buffer, read in place: its head
    // fields and where its blocks start. Nothing is copied or uncompressed;
    // the pointers are valid as long as the buffer is.
    struct View
    {
        qint8 packageFlag = 0;
        qint32 randomFlag = 0;
        qint8 metaDataEncoding = 0;
        qint32 metaDataTotalSize = -1;
        qint32 metaDataCurrentSize = -1;
        qint8 payloadDataEncoding = 0;
        qint32 payloadDataTotalSize = -1;
        qint32 payloadDataCurrentSize = -1;
        const char *metaData = nullptr;    // metaDataCurrentSize bytes, when > 0
        const char *payloadData = nullptr; // payloadDataCurrentSize bytes, when > 0
        qint64 wireSize = 0;               // head and blocks

        // Length of a block once uncompressed: its current size when plain
        // (-1 when absent), the length a compressed block's prefix claims, or
        // -2 for a compressed block that cannot be undone into at most its
        // total (too short for its prefix, or claiming more).
        qint64 plainMetaDataSize() const;
        qint64 plainPayloadDataSize() const;
        // Both blocks whole once uncompressed.
        bool isComplete() const;
    };

    // Head check on the start of a receive buffer: a positive count of missing
    // bytes, 0 when a whole package is present, -1 when the buffer does not
    // start with a valid head.
    static qint32 missingBytesForPackage(const QByteArray &buffer);
    static qint32 missingBytesForPackage(const char *data, qint64 size);

    // Builds the package at the start of buffer (whose check gave 0) and
    // removes its bytes. The result is abandoned when a compressed block in it
    // cannot be undone.
    static JQNetworkPackageSharedPointer takePackage(QByteArray &buffer);
    // The same for the package at data, which holds at least its whole length;
    // consumed tells how many bytes it took.
    static JQNetworkPackageSharedPointer takePackage(const char *data, qint64 size, qint64 *consumed);

    // Reads the whole package at data (its check gave 0) in place.
    static bool readView(const char *data, qint64 size, View *view);
    // Reads only the head at data (at least headSize bytes, a valid head);
    // the block pointers tell where the blocks will be, which may lie beyond
    // size.
    static bool readHead(const char *data, qint64 size, View *view);
    // The package a view shows, with its blocks copied (and uncompressed).
    // Without withPayload the payload is left out: its head fields say what
    // it would be once uncompressed, and the caller takes the bytes from the
    // view. The result is abandoned when a block cannot be undone.
    static JQNetworkPackageSharedPointer fromView(const View &view, bool withPayload = true);
    // The first fragment of a payload that continues, with room reserved for
    // reservePayload bytes so that later fragments are joined without moving
    // it. Abandoned when a block cannot be undone.
    static JQNetworkPackageSharedPointer startJoin(const View &view, qint64 reservePayload);

    enum class MixResult {
        Joined,   // the fragment is appended
        Refused,  // the join failed: this package is abandoned (mixPackage's checks)
        Dropped,  // the fragment's compressed block cannot be undone: nothing changed
    };
    // mixPackage() for a fragment still in the receive buffer: its blocks are
    // appended (uncompressed) straight from the view.
    MixResult mixView(const View &view);

    static QList<JQNetworkPackageSharedPointer> createPackagesFromPayloadData(
        const QString &targetActionFlag,
        const QByteArray &payloadData,
        const QVariantMap &appendData,
        qint32 randomFlag,
        qint64 maxFragmentSize,
        bool compress);

    static JQNetworkPackageSharedPointer createPackageFromFileData(
        const QString &targetActionFlag,
        const QFileInfo &fileInfo,
        const QByteArray &fileData,
        const QVariantMap &appendData,
        qint32 randomFlag,
        bool compress);

    // The metadata createPackagesFromPayloadData() puts in the first fragment
    // (empty when there is none), and the one of a file fragment.
    static QByteArray payloadMetaData(const QString &targetActionFlag, const QVariantMap &appendData);
    static QByteArray fileMetaData(const QString &targetActionFlag, const QFileInfo &fileInfo, const QVariantMap &appendData);
    // Writes a head of these fields at target (headSize bytes).
    static void writeHead(char *target, qint8 packageFlag, qint32 randomFlag,
                          qint32 metaDataTotalSize, qint32 metaDataCurrentSize,
                          qint8 payloadDataEncoding, qint32 payloadDataTotalSize, qint32 payloadDataCurrentSize);

    static JQNetworkPackageSharedPointer createDataRequestPackage(qint32 randomFlag);
    static JQNetworkPackageSharedPointer createFileDataRequestPackage(qint32 randomFlag);

    bool mixPackage(const JQNetworkPackageSharedPointer &mixPackage);

    QByteArray toRawData() const;

    // Head fields.
    qint8 packageFlag() const { return packageFlag_; }
    qint32 randomFlag() const { return randomFlag_; }
    qint8 metaDataEncoding() const { return metaDataEncoding_; }
    qint32 metaDataTotalSize() const { return metaDataTotalSize_; }
    qint32 metaDataCurrentSize() const { return metaDataCurrentSize_; }
    qint8 payloadDataEncoding() const { return payloadDataEncoding_; }
    qint32 payloadDataTotalSize() const { return payloadDataTotalSize_; }
    qint32 payloadDataCurrentSize() const { return payloadDataCurrentSize_; }

    bool isCompletePackage() const { return isCompletePackage_; }
    bool isAbandonPackage() const { return isAbandonPackage_; }

    const QByteArray &metaData() const { return metaData_; }
    const QByteArray &payloadData() const { return payloadData_; }
    // The payload of a received file fragment is dropped once it is on disk.
    void clearPayloadData() { payloadData_.clear(); }
    // A received file fragment's bytes, for the callbacks that want them.
    void setPayloadData(const QByteArray &payloadData) { payloadData_ = payloadData; }
    // Kept alive as long as the package: what the receiving side counts the
    // package's bytes against.
    void holdLease(const std::shared_ptr<void> &lease) { lease_ = lease; }

    QString receivedFilePath() const { return receivedFilePath_; }
    void setReceivedFilePath(const QString &path) { receivedFilePath_ = path; }

    qint32 fragmentIndex() const { return fragmentIndex_; }
    qint32 fragmentLength() const { return fragmentLength_; }

    const QVariantMap &metaDataMap() const { return metaDataMap_; }
    QString targetActionFlag() const { return metaDataMap_.value(QStringLiteral("targetActionFlag")).toString(); }
    QVariantMap appendData() const { return metaDataMap_.value(QStringLiteral("appendData")).toMap(); }
    QString fileName() const { return metaDataMap_.value(QStringLiteral("fileName")).toString(); }
    qint64 fileSize() const { return metaDataMap_.value(QStringLiteral("fileSize")).toLongLong(); }
    bool containsFileSize() const { return metaDataMap_.contains(QStringLiteral("fileSize")); }
    qint32 filePermissions() const { return metaDataMap_.value(QStringLiteral("filePermissions")).toInt(); }
    qint64 fileCreatedTime() const { return metaDataMap_.value(QStringLiteral("fileCreatedTime")).toLongLong(); }
    qint64 fileLastReadTime() const { return metaDataMap_.value(QStringLiteral("fileLastReadTime")).toLongLong(); }
    qint64 fileLastModifiedTime() const { return metaDataMap_.value(QStringLiteral("fileLastModifiedTime")).toLongLong(); }

    // Undoes a qCompress() block without trusting its length field: the output
    // never exceeds maxSize, and memory grows only with output actually
    // produced. Returns false on a corrupt block or one that is too large.
    static bool uncompress(const QByteArray &data, qint64 maxSize, QByteArray *output);
    // The same, appending to output (whose reserved room is used as it is);
    // output is left as it was on failure.
    static bool uncompressAppend(const char *data, qint64 size, qint64 maxSize, QByteArray *output);
    // The length a qCompress() block claims, or -1 when it is too short to
    // carry one.
    static qint64 uncompressedSize(const char *data, qint64 size);
    // qCompress() at compressionLevel.
    static QByteArray compress(const QByteArray &data);
    // The same into target, which has room for compressBound(size) bytes;
    // returns the block's length.
    static qint64 compressInto(const char *data, qint64 size, char *target);
    static qint64 compressBound(qint64 size);

private:
    bool refreshPackage();
    static JQNetworkPackageSharedPointer createRequestPackage(qint8 packageFlag, qint32 randomFlag);
    // Why other cannot be joined to this package (mixPackage()'s checks in
    // their order), or null. Sizes are uncompressed; -1 is an absent block.
    const char *mixRefusal(bool otherComplete, bool otherAbandoned, qint32 otherRandomFlag,
                           qint32 otherMetaDataTotalSize, qint64 otherMetaDataSize,
                           qint32 otherPayloadDataTotalSize, qint64 otherPayloadDataSize) const;
    void abandonOnMix(const char *reason);
    // Appends a block (plain or compressed) to target; false when a
    // compressed one cannot be undone.
    static bool appendBlock(qint8 encoding, const char *data, qint32 size, qint64 maxSize, QByteArray *target);

    qint8 packageFlag_ = 0;
    qint32 randomFlag_ = 0;
    qint8 metaDataEncoding_ = 0;
    qint32 metaDataTotalSize_ = -1;
    qint32 metaDataCurrentSize_ = -1;
    qint8 payloadDataEncoding_ = 0;
    qint32 payloadDataTotalSize_ = -1;
    qint32 payloadDataCurrentSize_ = -1;

    bool isCompletePackage_ = false;
    bool isAbandonPackage_ = false;

    QByteArray metaData_;
    QByteArray payloadData_;
    QString receivedFilePath_;

    qint32 fragmentIndex_ = -1;
    qint32 fragmentLength_ = -1;

    QVariantMap metaDataMap_;
    std::shared_ptr<void> lease_;
};

#endif // JQNETWORKPACKAGE_H
