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
    JQNetworkPackageSharedPointer package(new JQNetworkPackage);
    *consumed = 0;
    if (missingBytesForPackage(data, size) != 0) {
        package->isAbandonPackage_ = true;
        return package;
    }

    package->packageFlag_ = static_cast<qint8>(data[kOffsetPackageFlag]);
    package->randomFlag_ = readInt32(data, kOffsetRandomFlag);
    package->metaDataEncoding_ = static_cast<qint8>(data[kOffsetMetaDataEncoding]);
    package->metaDataTotalSize_ = readInt32(data, kOffsetMetaDataTotalSize);
    package->metaDataCurrentSize_ = readInt32(data, kOffsetMetaDataCurrentSize);
    package->payloadDataEncoding_ = static_cast<qint8>(data[kOffsetPayloadDataEncoding]);
    package->payloadDataTotalSize_ = readInt32(data, kOffsetPayloadDataTotalSize);
    package->payloadDataCurrentSize_ = readInt32(data, kOffsetPayloadDataCurrentSize);

    qint64 offset = headSize;
    if (package->metaDataCurrentSize_ > 0) {
        package->metaData_ = QByteArray(data + offset, package->metaDataCurrentSize_);
        offset += package->metaDataCurrentSize_;
    }
    if (package->payloadDataCurrentSize_ > 0) {
        package->payloadData_ = QByteArray(data + offset, package->payloadDataCurrentSize_);
        offset += package->payloadDataCurrentSize_;
    }
    *consumed = offset;

    if (!package->refreshPackage()) {
        package->isAbandonPackage_ = true;
    }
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
    if (data.size() < 4) {
        return false;
    }
    const quint32 expected = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(data.constData()));
    if (expected > static_cast<quint64>(qMax<qint64>(maxSize, 0)) || expected > static_cast<quint64>(kMaxPackageBytes)) {
        return false;
    }
    if (expected == 0) {
        // qCompress() of nothing is the bare length field.
        return true;
    }

    z_stream stream = {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + 4));
    stream.avail_in = static_cast<uInt>(data.size() - 4);
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }

    QByteArray result;
    qint64 produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == result.size()) {
            // Room for the next step of output, never beyond the declared
            // length plus one byte (which reveals a block longer than declared).
            const qint64 grow = qMax<qint64>(kUncompressStep, result.size());
            const qint64 newSize = qMin<qint64>(static_cast<qint64>(expected) + 1, result.size() + grow);
            if (newSize <= result.size()) {
                status = Z_BUF_ERROR;
                break;
            }
            result.resize(static_cast<int>(newSize));
        }
        stream.next_out = reinterpret_cast<Bytef *>(result.data() + produced);
        stream.avail_out = static_cast<uInt>(result.size() - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = result.size() - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_out > 0) {
            // No progress possible: the input ended before the stream did.
            break;
        }
        if (status == Z_BUF_ERROR) {
            status = Z_OK;
        }
        if (produced > static_cast<qint64>(expected)) {
            status = Z_DATA_ERROR;
        }
    }
    inflateEnd(&stream);

    if (status != Z_STREAM_END || produced != static_cast<qint64>(expected)) {
        return false;
    }
    result.resize(static_cast<int>(produced));
    *output = result;
    return true;
}

QByteArray JQNetworkPackage::compress(const QByteArray &data)
{
    return qCompress(data, compressionLevel);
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

    QByteArray metaData;
    if (!targetActionFlag.isEmpty() || !appendData.isEmpty()) {
        QJsonObject object;
        object.insert(QStringLiteral("targetActionFlag"), targetActionFlag);
        object.insert(QStringLiteral("appendData"), QJsonObject::fromVariantMap(appendData));
        metaData = compactJson(object);
    }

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
    package->metaData_ = compactJson(object);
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
    package->metaDataMap_ = object.toVariantMap();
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

bool JQNetworkPackage::mixPackage(const JQNetworkPackageSharedPointer &mixPackage)
{
    auto fail = [this, &mixPackage](const char *reason) {
        qCDebug(lcTransport) << "JQNetworkPackage::mixPackage:" << reason;
        isAbandonPackage_ = true;
        if (mixPackage) {
            mixPackage->isAbandonPackage_ = true;
        }
        return false;
    };

    if (!mixPackage) {
        return fail("mix package is null");
    }
    if (isCompletePackage_) {
        return fail("current package is complete");
    }
    if (mixPackage->isCompletePackage_) {
        return fail("mix package is complete");
    }
    if (isAbandonPackage_) {
        return fail("current package is abandon package");
    }
    if (mixPackage->isAbandonPackage_) {
        return fail("mix package is abandon package");
    }
    if (randomFlag_ != mixPackage->randomFlag_) {
        return fail("randomFlag not same");
    }
    // Absent blocks (-1) count as no bytes in the sums below; a block absent
    // in total (-1) cannot be present in a fragment (the head check).
    const qint64 ownMeta = qMax(metaDataCurrentSize_, 0);
    const qint64 otherMeta = qMax(mixPackage->metaDataCurrentSize_, 0);
    const qint64 ownPayload = qMax(payloadDataCurrentSize_, 0);
    const qint64 otherPayload = qMax(mixPackage->payloadDataCurrentSize_, 0);
    if (metaDataTotalSize_ != mixPackage->metaDataTotalSize_) {
        return fail("metaDataTotalSize not same");
    }
    if (ownMeta + otherMeta > qMax(metaDataTotalSize_, 0)) {
        return fail("metaDataCurrentSize overmuch");
    }
    if (payloadDataTotalSize_ != mixPackage->payloadDataTotalSize_) {
        return fail("payloadDataTotalSize not same");
    }
    if (ownPayload + otherPayload > qMax(payloadDataTotalSize_, 0)) {
        return fail("payloadDataCurrentSize overmuch");
    }
    if (metaDataTotalSize_ < 1 && payloadDataTotalSize_ < 1) {
        return fail("data error");
    }

    if (metaDataTotalSize_ >= 1) {
        metaData_.append(mixPackage->metaData_);
        metaDataCurrentSize_ = static_cast<qint32>(ownMeta + otherMeta);
    }
    if (payloadDataTotalSize_ > 0) {
        payloadData_.append(mixPackage->payloadData_);
        payloadDataCurrentSize_ = static_cast<qint32>(ownPayload + otherPayload);
    }
    refreshPackage();
    return true;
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
