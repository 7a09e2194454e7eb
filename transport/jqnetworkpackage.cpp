#include "transport/jqnetworkpackage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <limits>

#include <zlib.h>

#include "transport/transportlog.h"

namespace {

// Byte offsets of the head fields (see the table in the header).
constexpr int kOffsetHeadMark = 0;
constexpr int kOffsetPackageFlag = 1;
constexpr int kOffsetRandomFlag = 2;
constexpr int kOffsetMetaDataEncoding = 6;
constexpr int kOffsetMetaDataTotalSize = 7;
constexpr int kOffsetMetaDataCurrentSize = 11;
constexpr int kOffsetPayloadDataEncoding = 15;
constexpr int kOffsetPayloadDataTotalSize = 16;
constexpr int kOffsetPayloadDataCurrentSize = 20;

// A whole package must fit in one byte array (Qt 5 keeps sizes in an int and
// needs a little room for its own header); a head that declares more could
// never be received and is refused as invalid.
constexpr qint64 kMaxPackageBytes = std::numeric_limits<int>::max() - 64;

// Output of a decompression grows in steps of at least this, so a block whose
// length field lies costs no more memory than the output it really yields.
constexpr qint64 kUncompressStep = 64 * 1024;

qint32 readInt32(const char *data, int offset)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(data + offset));
}

void writeInt32(char *data, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, reinterpret_cast<uchar *>(data + offset));
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

qint32 JQNetworkPackage::missingBytesForPackage(const QByteArray &buffer)
{
    return missingBytesForPackage(buffer.constData(), buffer.size());
}

qint32 JQNetworkPackage::missingBytesForPackage(const char *data, qint64 size)
{
    if (size < headSize) {
        return static_cast<qint32>(headSize - size);
    }
    if (static_cast<quint8>(data[kOffsetHeadMark]) != headMark) {
        return -1;
    }
    const qint8 packageFlag = static_cast<qint8>(data[kOffsetPackageFlag]);
    if (packageFlag < DataTransportPackage || packageFlag > FileDataRequestPackage) {
        return -1;
    }
    if (readInt32(data, kOffsetRandomFlag) <= 0) {
        return -1;
    }
    const qint8 metaDataEncoding = static_cast<qint8>(data[kOffsetMetaDataEncoding]);
    if (metaDataEncoding != PlainEncoding && metaDataEncoding != CompressedEncoding) {
        return -1;
    }
    const qint32 metaDataTotalSize = readInt32(data, kOffsetMetaDataTotalSize);
    const qint32 metaDataCurrentSize = readInt32(data, kOffsetMetaDataCurrentSize);
    if (metaDataTotalSize < -1 || metaDataCurrentSize < -1 || metaDataTotalSize < metaDataCurrentSize) {
        return -1;
    }
    const qint8 payloadDataEncoding = static_cast<qint8>(data[kOffsetPayloadDataEncoding]);
    if (payloadDataEncoding != PlainEncoding && payloadDataEncoding != CompressedEncoding) {
        return -1;
    }
    const qint32 payloadDataTotalSize = readInt32(data, kOffsetPayloadDataTotalSize);
    const qint32 payloadDataCurrentSize = readInt32(data, kOffsetPayloadDataCurrentSize);
    if (payloadDataTotalSize < -1 || payloadDataCurrentSize < -1 || payloadDataTotalSize < payloadDataCurrentSize) {
        return -1;
    }

    const qint64 needed = headSize + qMax<qint64>(metaDataCurrentSize, 0) + qMax<qint64>(payloadDataCurrentSize, 0);
    if (needed > kMaxPackageBytes) {
        return -1;
    }
    if (size < needed) {
        return static_cast<qint32>(needed - size);
    }
    return 0;
}

JQNetworkPackageSharedPointer JQNetworkPackage::takePackage(QByteArray &buffer)
{
    qint64 consumed = 0;
    auto package = takePackage(buffer.constData(), buffer.size(), &consumed);
    buffer.remove(0, static_cast<int>(consumed));
    return package;
}

JQNetworkPackageSharedPointer JQNetworkPackage::takePackage(const char *data, qint64 size, qint64 *consumed)
{
    *consumed = 0;
    View view;
    if (!readView(data, size, &view)) {
        JQNetworkPackageSharedPointer package(new JQNetworkPackage);
        package->isAbandonPackage_ = true;
        return package;
    }
    *consumed = view.wireSize;
    return fromView(view);
}

bool JQNetworkPackage::readHead(const char *data, qint64 size, View *view)
{
    if (size < headSize || missingBytesForPackage(data, size) < 0) {
        return false;
    }
    view->packageFlag = static_cast<qint8>(data[kOffsetPackageFlag]);
    view->randomFlag = readInt32(data, kOffsetRandomFlag);
    view->metaDataEncoding = static_cast<qint8>(data[kOffsetMetaDataEncoding]);
    view->metaDataTotalSize = readInt32(data, kOffsetMetaDataTotalSize);
    view->metaDataCurrentSize = readInt32(data, kOffsetMetaDataCurrentSize);
    view->payloadDataEncoding = static_cast<qint8>(data[kOffsetPayloadDataEncoding]);
    view->payloadDataTotalSize = readInt32(data, kOffsetPayloadDataTotalSize);
    view->payloadDataCurrentSize = readInt32(data, kOffsetPayloadDataCurrentSize);
    const qint64 metaBytes = qMax<qint64>(view->metaDataCurrentSize, 0);
    view->metaData = data + headSize;
    view->payloadData = data + headSize + metaBytes;
    view->wireSize = headSize + metaBytes + qMax<qint64>(view->payloadDataCurrentSize, 0);
    return true;
}

bool JQNetworkPackage::readView(const char *data, qint64 size, View *view)
{
    return missingBytesForPackage(data, size) == 0 && readHead(data, size, view);
}

namespace {

qint64 plainBlockSize(qint8 encoding, qint32 total, qint32 current, const char *block)
{
    if (encoding != JQNetworkPackage::CompressedEncoding || current <= 0) {
        return current;
    }
    const qint64 claimed = JQNetworkPackage::uncompressedSize(block, current);
    return (claimed < 0 || claimed > qMax(total, 0)) ? -2 : claimed;
}

} // namespace

qint64 JQNetworkPackage::View::plainMetaDataSize() const
{
    return plainBlockSize(metaDataEncoding, metaDataTotalSize, metaDataCurrentSize, metaData);
}

qint64 JQNetworkPackage::View::plainPayloadDataSize() const
{
    return plainBlockSize(payloadDataEncoding, payloadDataTotalSize, payloadDataCurrentSize, payloadData);
}

bool JQNetworkPackage::View::isComplete() const
{
    return plainMetaDataSize() == metaDataTotalSize && plainPayloadDataSize() == payloadDataTotalSize;
}

JQNetworkPackageSharedPointer JQNetworkPackage::fromView(const View &view, bool withPayload)
{
    JQNetworkPackageSharedPointer package(new JQNetworkPackage);
    package->packageFlag_ = view.packageFlag;
    package->randomFlag_ = view.randomFlag;
    package->metaDataEncoding_ = view.metaDataEncoding;
    package->metaDataTotalSize_ = view.metaDataTotalSize;
    package->metaDataCurrentSize_ = view.metaDataCurrentSize;
    package->payloadDataEncoding_ = view.payloadDataEncoding;
    package->payloadDataTotalSize_ = view.payloadDataTotalSize;
    package->payloadDataCurrentSize_ = view.payloadDataCurrentSize;
    if (view.metaDataCurrentSize > 0) {
        package->metaData_ = QByteArray(view.metaData, view.metaDataCurrentSize);
    }
    if (withPayload) {
        if (view.payloadDataCurrentSize > 0) {
            package->payloadData_ = QByteArray(view.payloadData, view.payloadDataCurrentSize);
        }
    } else {
        // What refreshPackage() would make of the payload, without its bytes.
        const qint64 plain = view.plainPayloadDataSize();
        if (plain == -2) {
            package->isAbandonPackage_ = true;
            return package;
        }
        package->payloadDataCurrentSize_ = static_cast<qint32>(plain);
        package->payloadDataEncoding_ = PlainEncoding;
    }
    if (!package->refreshPackage()) {
        package->isAbandonPackage_ = true;
    }
    return package;
}

bool JQNetworkPackage::appendBlock(qint8 encoding, const char *data, qint32 size, qint64 maxSize, QByteArray *target)
{
    if (size <= 0) {
        return true;
    }
    if (encoding == CompressedEncoding) {
        return uncompressAppend(data, size, maxSize, target);
    }
    target->append(data, size);
    return true;
}

JQNetworkPackageSharedPointer JQNetworkPackage::startJoin(const View &view, qint64 reservePayload)
{
    JQNetworkPackageSharedPointer package(new JQNetworkPackage);
    package->packageFlag_ = view.packageFlag;
    package->randomFlag_ = view.randomFlag;
    package->metaDataEncoding_ = PlainEncoding;
    package->metaDataTotalSize_ = view.metaDataTotalSize;
    package->metaDataCurrentSize_ = view.metaDataCurrentSize;
    package->payloadDataEncoding_ = PlainEncoding;
    package->payloadDataTotalSize_ = view.payloadDataTotalSize;
    package->payloadDataCurrentSize_ = view.payloadDataCurrentSize;
    if (reservePayload > 0) {
        package->payloadData_.reserve(static_cast<int>(qMin<qint64>(reservePayload, kMaxPackageBytes)));
    }
    if (!appendBlock(view.metaDataEncoding, view.metaData, view.metaDataCurrentSize, view.metaDataTotalSize, &package->metaData_)
        || !appendBlock(view.payloadDataEncoding, view.payloadData, view.payloadDataCurrentSize, view.payloadDataTotalSize,
                        &package->payloadData_)) {
        qCDebug(lcTransport) << "JQNetworkPackage: a block cannot be uncompressed, randomFlag:" << view.randomFlag;
        package->isAbandonPackage_ = true;
        return package;
    }
    if (view.metaDataCurrentSize > 0) {
        package->metaDataCurrentSize_ = package->metaData_.size();
    }
    if (view.payloadDataCurrentSize > 0) {
        package->payloadDataCurrentSize_ = package->payloadData_.size();
    }
    package->refreshPackage();
    return package;
}

bool JQNetworkPackage::refreshPackage()
{
    // Only blocks that carry bytes are undone; an absent block (-1) stays
    // absent instead of turning into an empty one.
    if (metaDataEncoding_ == CompressedEncoding) {
        if (metaDataCurrentSize_ > 0) {
            QByteArray plain;
            if (!uncompress(metaData_, metaDataTotalSize_, &plain)) {
                qCDebug(lcTransport) << "JQNetworkPackage: metadata cannot be uncompressed, randomFlag:" << randomFlag_;
                return false;
            }
            metaData_ = plain;
            metaDataCurrentSize_ = metaData_.size();
        }
        metaDataEncoding_ = PlainEncoding;
    }
    if (payloadDataEncoding_ == CompressedEncoding) {
        if (payloadDataCurrentSize_ > 0) {
            QByteArray plain;
            if (!uncompress(payloadData_, payloadDataTotalSize_, &plain)) {
                qCDebug(lcTransport) << "JQNetworkPackage: payload cannot be uncompressed, randomFlag:" << randomFlag_;
                return false;
            }
            payloadData_ = plain;
            payloadDataCurrentSize_ = payloadData_.size();
        }
        payloadDataEncoding_ = PlainEncoding;
    }

    if (metaDataTotalSize_ == metaDataCurrentSize_ && payloadDataTotalSize_ == payloadDataCurrentSize_) {
        isCompletePackage_ = true;
        if (!metaData_.isEmpty()) {
            metaDataMap_ = QJsonDocument::fromJson(metaData_).object().toVariantMap();
        }
    }
    return true;
}

bool JQNetworkPackage::uncompress(const QByteArray &data, qint64 maxSize, QByteArray *output)
{
    output->clear();
    QByteArray result;
    if (!uncompressAppend(data.constData(), data.size(), maxSize, &result)) {
        return false;
    }
    *output = result;
    return true;
}

qint64 JQNetworkPackage::uncompressedSize(const char *data, qint64 size)
{
    if (size < 4) {
        return -1;
    }
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(data));
}

bool JQNetworkPackage::uncompressAppend(const char *data, qint64 size, qint64 maxSize, QByteArray *output)
{
    const qint64 expected = uncompressedSize(data, size);
    if (expected < 0 || expected > qMax<qint64>(maxSize, 0) || expected > kMaxPackageBytes) {
        return false;
    }
    if (expected == 0) {
        // qCompress() of nothing is the bare length field.
        return true;
    }
    const qint64 start = output->size();
    if (start + expected > kMaxPackageBytes) {
        return false;
    }

    z_stream stream = {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + 4));
    stream.avail_in = static_cast<uInt>(size - 4);
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }

    // Room for the output grows with what the stream really yields, in steps
    // (never beyond the declared length plus one byte, which reveals a block
    // longer than declared); reserved room of output is used as it is.
    qint64 produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const qint64 room = output->size() - start;
        if (produced == room) {
            const qint64 grow = qMax<qint64>(kUncompressStep, room);
            const qint64 reserved = output->capacity() - start;
            qint64 newRoom = qMin<qint64>(expected + 1, room + grow);
            if (reserved > newRoom) {
                newRoom = qMin<qint64>(expected + 1, reserved);
            }
            if (newRoom <= room) {
                status = Z_BUF_ERROR;
                break;
            }
            output->resize(static_cast<int>(start + newRoom));
        }
        stream.next_out = reinterpret_cast<Bytef *>(output->data() + start + produced);
        stream.avail_out = static_cast<uInt>(output->size() - start - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = output->size() - start - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_out > 0) {
            // No progress possible: the input ended before the stream did.
            break;
        }
        if (status == Z_BUF_ERROR) {
            status = Z_OK;
        }
        if (produced > expected) {
            status = Z_DATA_ERROR;
        }
    }
    inflateEnd(&stream);

    if (status != Z_STREAM_END || produced != expected) {
        output->resize(static_cast<int>(start));
        return false;
    }
    output->resize(static_cast<int>(start + produced));
    return true;
}

QByteArray JQNetworkPackage::compress(const QByteArray &data)
{
    return qCompress(data, compressionLevel);
}

qint64 JQNetworkPackage::compressBound(qint64 size)
{
    return 4 + static_cast<qint64>(::compressBound(static_cast<uLong>(size)));
}

qint64 JQNetworkPackage::compressInto(const char *data, qint64 size, char *target)
{
    // The layout of qCompress(): the big-endian length, then a zlib stream
    // (qCompress() of nothing is the bare length field).
    qToBigEndian<quint32>(static_cast<quint32>(size), reinterpret_cast<uchar *>(target));
    if (size == 0) {
        return 4;
    }
    uLongf length = ::compressBound(static_cast<uLong>(size));
    if (compress2(reinterpret_cast<Bytef *>(target + 4), &length, reinterpret_cast<const Bytef *>(data),
                  static_cast<uLong>(size), compressionLevel) != Z_OK) {
        return -1;
    }
    return 4 + static_cast<qint64>(length);
}

QList<JQNetworkPackageSharedPointer> JQNetworkPackage::createPackagesFromPayloadData(
    const QString &targetActionFlag,
    const QByteArray &payloadData,
    const QVariantMap &appendData,
    qint32 randomFlag,
    qint64 maxFragmentSize,
    bool compress)
{
    QList<JQNetworkPackageSharedPointer> result;
    const QByteArray metaData = payloadMetaData(targetActionFlag, appendData);

    if (payloadData.isEmpty()) {
        JQNetworkPackageSharedPointer package(new JQNetworkPackage);
        package->packageFlag_ = DataTransportPackage;
        package->randomFlag_ = randomFlag;
        package->metaDataEncoding_ = PlainEncoding;
        package->payloadDataEncoding_ = PlainEncoding;
        if (!metaData.isEmpty()) {
            package->metaData_ = metaData;
            package->metaDataTotalSize_ = metaData.size();
            package->metaDataCurrentSize_ = metaData.size();
        }
        package->fragmentIndex_ = 0;
        package->fragmentLength_ = 0;
        package->isCompletePackage_ = true;
        package->metaDataMap_ = QJsonDocument::fromJson(metaData).object().toVariantMap();
        result << package;
        return result;
    }

    // -1 sends the payload in one package; 0 or another negative size could
    // never advance through the payload and is taken the same way.
    const qint64 fragmentSize = (maxFragmentSize < 1) ? payloadData.size() : maxFragmentSize;
    const qint64 length = payloadData.size();

    for (qint64 offset = 0; offset < length;) {
        JQNetworkPackageSharedPointer package(new JQNetworkPackage);
        package->packageFlag_ = DataTransportPackage;
        package->randomFlag_ = randomFlag;
        package->metaDataEncoding_ = PlainEncoding;
        if (!metaData.isEmpty()) {
            package->metaDataTotalSize_ = metaData.size();
            if (offset == 0) {
                package->metaData_ = metaData;
                package->metaDataCurrentSize_ = metaData.size();
            } else {
                package->metaDataCurrentSize_ = 0;
            }
        }
        package->payloadDataTotalSize_ = static_cast<qint32>(length);

        const qint64 fragmentLength = qMin(fragmentSize, length - offset);
        const QByteArray fragment = (offset == 0 && fragmentLength == length)
            ? payloadData
            : payloadData.mid(static_cast<int>(offset), static_cast<int>(fragmentLength));
        package->isCompletePackage_ = (offset == 0 && fragmentLength == length);
        package->fragmentIndex_ = static_cast<qint32>(offset);
        package->fragmentLength_ = static_cast<qint32>(fragmentLength);

        // A fragment that does not shrink is sent as it is: its compressed
        // size could exceed the declared total, which receivers refuse.
        package->payloadDataEncoding_ = PlainEncoding;
        package->payloadData_ = fragment;
        if (compress) {
            const QByteArray compressed = JQNetworkPackage::compress(fragment);
            if (compressed.size() < fragment.size()) {
                package->payloadDataEncoding_ = CompressedEncoding;
                package->payloadData_ = compressed;
            }
        }
        package->payloadDataCurrentSize_ = package->payloadData_.size();

        result << package;
        offset += fragmentLength;
    }
    return result;
}

QByteArray JQNetworkPackage::payloadMetaData(const QString &targetActionFlag, const QVariantMap &appendData)
{
    if (targetActionFlag.isEmpty() && appendData.isEmpty()) {
        return QByteArray();
    }
    QJsonObject object;
    object.insert(QStringLiteral("targetActionFlag"), targetActionFlag);
    object.insert(QStringLiteral("appendData"), QJsonObject::fromVariantMap(appendData));
    return compactJson(object);
}

QByteArray JQNetworkPackage::fileMetaData(const QString &targetActionFlag, const QFileInfo &fileInfo, const QVariantMap &appendData)
{
    QJsonObject object;
    object.insert(QStringLiteral("targetActionFlag"), targetActionFlag);
    object.insert(QStringLiteral("appendData"), QJsonObject::fromVariantMap(appendData));
    if (!fileInfo.filePath().isEmpty() && fileInfo.exists() && fileInfo.isFile()) {
        QDateTime created = fileInfo.birthTime();
        if (!created.isValid()) {
            created = fileInfo.metadataChangeTime();
        }
        object.insert(QStringLiteral("fileName"), fileInfo.fileName());
        object.insert(QStringLiteral("fileSize"), static_cast<double>(fileInfo.size()));
        object.insert(QStringLiteral("filePermissions"), static_cast<int>(fileInfo.permissions()));
        object.insert(QStringLiteral("fileCreatedTime"), static_cast<double>(created.toMSecsSinceEpoch()));
        object.insert(QStringLiteral("fileLastReadTime"), static_cast<double>(fileInfo.lastRead().toMSecsSinceEpoch()));
        object.insert(QStringLiteral("fileLastModifiedTime"), static_cast<double>(fileInfo.lastModified().toMSecsSinceEpoch()));
    }
    return compactJson(object);
}

void JQNetworkPackage::writeHead(char *target, qint8 packageFlag, qint32 randomFlag,
                                 qint32 metaDataTotalSize, qint32 metaDataCurrentSize,
                                 qint8 payloadDataEncoding, qint32 payloadDataTotalSize, qint32 payloadDataCurrentSize)
{
    target[kOffsetHeadMark] = static_cast<char>(headMark);
    target[kOffsetPackageFlag] = static_cast<char>(packageFlag);
    writeInt32(target, kOffsetRandomFlag, randomFlag);
    target[kOffsetMetaDataEncoding] = static_cast<char>(PlainEncoding);
    writeInt32(target, kOffsetMetaDataTotalSize, metaDataTotalSize);
    writeInt32(target, kOffsetMetaDataCurrentSize, metaDataCurrentSize);
    target[kOffsetPayloadDataEncoding] = static_cast<char>(payloadDataEncoding);
    writeInt32(target, kOffsetPayloadDataTotalSize, payloadDataTotalSize);
    writeInt32(target, kOffsetPayloadDataCurrentSize, payloadDataCurrentSize);
}

JQNetworkPackageSharedPointer JQNetworkPackage::createPackageFromFileData(
    const QString &targetActionFlag,
    const QFileInfo &fileInfo,
    const QByteArray &fileData,
    const QVariantMap &appendData,
    qint32 randomFlag,
    bool compress)
{
    JQNetworkPackageSharedPointer package(new JQNetworkPackage);
    package->packageFlag_ = FileDataTransportPackage;
    package->randomFlag_ = randomFlag;
    package->metaDataEncoding_ = PlainEncoding;

    package->metaData_ = fileMetaData(targetActionFlag, fileInfo, appendData);
    package->metaDataTotalSize_ = package->metaData_.size();
    package->metaDataCurrentSize_ = package->metaData_.size();

    package->payloadDataTotalSize_ = fileData.size();
    package->payloadDataEncoding_ = PlainEncoding;
    package->payloadData_ = fileData;
    if (compress) {
        const QByteArray compressed = JQNetworkPackage::compress(fileData);
        if (compressed.size() < fileData.size()) {
            package->payloadDataEncoding_ = CompressedEncoding;
            package->payloadData_ = compressed;
        }
    }
    package->payloadDataCurrentSize_ = package->payloadData_.size();
    package->fragmentIndex_ = 0;
    package->fragmentLength_ = fileData.size();
    package->isCompletePackage_ = true;
    package->metaDataMap_ = QJsonDocument::fromJson(package->metaData_).object().toVariantMap();
    return package;
}

JQNetworkPackageSharedPointer JQNetworkPackage::createRequestPackage(qint8 packageFlag, qint32 randomFlag)
{
    JQNetworkPackageSharedPointer package(new JQNetworkPackage);
    package->packageFlag_ = packageFlag;
    package->randomFlag_ = randomFlag;
    package->metaDataEncoding_ = PlainEncoding;
    package->payloadDataEncoding_ = PlainEncoding;
    package->isCompletePackage_ = true;
    return package;
}

JQNetworkPackageSharedPointer JQNetworkPackage::createDataRequestPackage(qint32 randomFlag)
{
    return createRequestPackage(DataRequestPackage, randomFlag);
}

JQNetworkPackageSharedPointer JQNetworkPackage::createFileDataRequestPackage(qint32 randomFlag)
{
    return createRequestPackage(FileDataRequestPackage, randomFlag);
}

const char *JQNetworkPackage::mixRefusal(bool otherComplete, bool otherAbandoned, qint32 otherRandomFlag,
                                         qint32 otherMetaDataTotalSize, qint64 otherMetaDataSize,
                                         qint32 otherPayloadDataTotalSize, qint64 otherPayloadDataSize) const
{
    if (isCompletePackage_) {
        return "current package is complete";
    }
    if (otherComplete) {
        return "mix package is complete";
    }
    if (isAbandonPackage_) {
        return "current package is abandon package";
    }
    if (otherAbandoned) {
        return "mix package is abandon package";
    }
    if (randomFlag_ != otherRandomFlag) {
        return "randomFlag not same";
    }
    // Absent blocks (-1) count as no bytes in the sums below; a block absent
    // in total (-1) cannot be present in a fragment (the head check).
    if (metaDataTotalSize_ != otherMetaDataTotalSize) {
        return "metaDataTotalSize not same";
    }
    if (qMax<qint64>(metaDataCurrentSize_, 0) + qMax<qint64>(otherMetaDataSize, 0) > qMax(metaDataTotalSize_, 0)) {
        return "metaDataCurrentSize overmuch";
    }
    if (payloadDataTotalSize_ != otherPayloadDataTotalSize) {
        return "payloadDataTotalSize not same";
    }
    if (qMax<qint64>(payloadDataCurrentSize_, 0) + qMax<qint64>(otherPayloadDataSize, 0) > qMax(payloadDataTotalSize_, 0)) {
        return "payloadDataCurrentSize overmuch";
    }
    if (metaDataTotalSize_ < 1 && payloadDataTotalSize_ < 1) {
        return "data error";
    }
    return nullptr;
}

void JQNetworkPackage::abandonOnMix(const char *reason)
{
    qCDebug(lcTransport) << "JQNetworkPackage::mixPackage:" << reason;
    isAbandonPackage_ = true;
}

bool JQNetworkPackage::mixPackage(const JQNetworkPackageSharedPointer &mixPackage)
{
    if (!mixPackage) {
        abandonOnMix("mix package is null");
        return false;
    }
    const char *reason = mixRefusal(mixPackage->isCompletePackage_, mixPackage->isAbandonPackage_, mixPackage->randomFlag_,
                                    mixPackage->metaDataTotalSize_, mixPackage->metaDataCurrentSize_,
                                    mixPackage->payloadDataTotalSize_, mixPackage->payloadDataCurrentSize_);
    if (reason) {
        abandonOnMix(reason);
        mixPackage->isAbandonPackage_ = true;
        return false;
    }
    // Fragments have already been uncompressed by their own refresh.
    if (metaDataTotalSize_ >= 1) {
        metaData_.append(mixPackage->metaData_);
        metaDataCurrentSize_ = static_cast<qint32>(qMax(metaDataCurrentSize_, 0) + qMax(mixPackage->metaDataCurrentSize_, 0));
    }
    if (payloadDataTotalSize_ > 0) {
        payloadData_.append(mixPackage->payloadData_);
        payloadDataCurrentSize_ = static_cast<qint32>(qMax(payloadDataCurrentSize_, 0) + qMax(mixPackage->payloadDataCurrentSize_, 0));
    }
    refreshPackage();
    return true;
}

JQNetworkPackage::MixResult JQNetworkPackage::mixView(const View &view)
{
    const qint64 metaSize = view.plainMetaDataSize();
    const qint64 payloadSize = view.plainPayloadDataSize();
    if (metaSize == -2 || payloadSize == -2) {
        // What takePackage() would have abandoned before any join.
        qCDebug(lcTransport) << "JQNetworkPackage: a block cannot be uncompressed, randomFlag:" << view.randomFlag;
        return MixResult::Dropped;
    }
    const char *reason = mixRefusal(view.isComplete(), false, view.randomFlag, view.metaDataTotalSize, metaSize,
                                    view.payloadDataTotalSize, payloadSize);
    if (reason) {
        abandonOnMix(reason);
        return MixResult::Refused;
    }
    const int metaBefore = metaData_.size();
    const int payloadBefore = payloadData_.size();
    const bool withMeta = metaDataTotalSize_ >= 1;
    const bool withPayload = payloadDataTotalSize_ > 0;
    if ((withMeta && !appendBlock(view.metaDataEncoding, view.metaData, view.metaDataCurrentSize,
                                  metaDataTotalSize_ - qMax(metaDataCurrentSize_, 0), &metaData_))
        || (withPayload && !appendBlock(view.payloadDataEncoding, view.payloadData, view.payloadDataCurrentSize,
                                        payloadDataTotalSize_ - qMax(payloadDataCurrentSize_, 0), &payloadData_))) {
        qCDebug(lcTransport) << "JQNetworkPackage: a block cannot be uncompressed, randomFlag:" << view.randomFlag;
        metaData_.resize(metaBefore);
        payloadData_.resize(payloadBefore);
        return MixResult::Dropped;
    }
    if (withMeta) {
        metaDataCurrentSize_ = static_cast<qint32>(qMax(metaDataCurrentSize_, 0) + qMax<qint64>(metaSize, 0));
    }
    if (withPayload) {
        payloadDataCurrentSize_ = static_cast<qint32>(qMax(payloadDataCurrentSize_, 0) + qMax<qint64>(payloadSize, 0));
    }
    refreshPackage();
    return MixResult::Joined;
}

QByteArray JQNetworkPackage::toRawData() const
{
    QByteArray result(headSize, '\0');
    char *head = result.data();
    head[kOffsetHeadMark] = static_cast<char>(headMark);
    head[kOffsetPackageFlag] = static_cast<char>(packageFlag_);
    writeInt32(head, kOffsetRandomFlag, randomFlag_);
    head[kOffsetMetaDataEncoding] = static_cast<char>(metaDataEncoding_);
    writeInt32(head, kOffsetMetaDataTotalSize, metaDataTotalSize_);
    writeInt32(head, kOffsetMetaDataCurrentSize, metaDataCurrentSize_);
    head[kOffsetPayloadDataEncoding] = static_cast<char>(payloadDataEncoding_);
    writeInt32(head, kOffsetPayloadDataTotalSize, payloadDataTotalSize_);
    writeInt32(head, kOffsetPayloadDataCurrentSize, payloadDataCurrentSize_);
    if (metaDataCurrentSize_ > 0) {
        result.append(metaData_);
    }
    if (payloadDataCurrentSize_ > 0) {
        result.append(payloadData_);
    }
    return result;
}
