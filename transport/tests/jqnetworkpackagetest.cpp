#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"

Q_DECLARE_METATYPE(JQNetworkPackageSharedPointer)

namespace {

// Builds a head field by field, independently of the code under test.
QByteArray head(qint8 mark, qint8 packageFlag, qint32 randomFlag, qint8 metaEncoding, qint32 metaTotal, qint32 metaCurrent,
                qint8 payloadEncoding, qint32 payloadTotal, qint32 payloadCurrent)
{
    QByteArray result;
    auto int32 = [&result](qint32 value) {
        char bytes[4];
        qToLittleEndian<qint32>(value, bytes);
        result.append(bytes, 4);
    };
    result.append(static_cast<char>(mark));
    result.append(static_cast<char>(packageFlag));
    int32(randomFlag);
    result.append(static_cast<char>(metaEncoding));
    int32(metaTotal);
    int32(metaCurrent);
    result.append(static_cast<char>(payloadEncoding));
    int32(payloadTotal);
    int32(payloadCurrent);
    return result;
}

QByteArray validHead(qint32 metaSize = -1, qint32 payloadSize = -1)
{
    return head(0x7D, 1, 5, 1, metaSize, metaSize, 1, payloadSize, payloadSize);
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray result(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        result[i] = static_cast<char>(generator.bounded(256));
    }
    return result;
}

// A qCompress block with its length field replaced.
QByteArray withLengthField(QByteArray block, quint32 length)
{
    qToBigEndian<quint32>(length, block.data());
    return block;
}

} // namespace

class JQNetworkPackageTest : public QObject
{
    Q_OBJECT

private slots:
    void headCheck_data();
    void headCheck();
    void wireBytes_data();
    void wireBytes();
    void payloadFragments_data();
    void payloadFragments();
    void fragmentsJoinBack_data();
    void fragmentsJoinBack();
    void compressionNeverGrowsAHead_data();
    void compressionNeverGrowsAHead();
    void forgedCompressedBlocks_data();
    void forgedCompressedBlocks();
    void mixFailures_data();
    void mixFailures();
    void abandonedStaysAbandoned();
    void fileFragmentMetadata();
    void safeFileName_data();
    void safeFileName();
};

void JQNetworkPackageTest::headCheck_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty buffer") << QByteArray() << 24;
    QTest::newRow("ten bytes") << QByteArray(10, 0x7D) << 14;
    QTest::newRow("bare head") << validHead() << 0;
    QTest::newRow("5 meta + 7 payload, 3 present")
        << head(0x7D, 1, 5, 1, 5, 5, 1, 7, 7) + QByteArray("abc") << 9;
    QTest::newRow("5 meta + 7 payload, all present")
        << head(0x7D, 1, 5, 1, 5, 5, 1, 7, 7) + QByteArray(12, 'x') << 0;
    QTest::newRow("extra bytes after a whole package") << validHead(2, 2) + QByteArray(10, 'x') << 0;
    QTest::newRow("wrong head mark") << head(0x7C, 1, 5, 1, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("packageFlag 0") << head(0x7D, 0, 5, 1, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("packageFlag 5") << head(0x7D, 5, 5, 1, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("packageFlag -1") << head(0x7D, -1, 5, 1, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("randomFlag 0") << head(0x7D, 1, 0, 1, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("randomFlag negative") << head(0x7D, 1, -7, 1, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("metaDataEncoding 0") << head(0x7D, 1, 5, 0, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("metaDataEncoding 3") << head(0x7D, 1, 5, 3, -1, -1, 1, -1, -1) << -1;
    QTest::newRow("metaDataTotalSize -2") << head(0x7D, 1, 5, 1, -2, -2, 1, -1, -1) << -1;
    QTest::newRow("metaDataCurrentSize > total") << head(0x7D, 1, 5, 1, 4, 5, 1, -1, -1) << -1;
    QTest::newRow("payloadDataEncoding 0") << head(0x7D, 1, 5, 1, -1, -1, 0, -1, -1) << -1;
    QTest::newRow("payloadDataCurrentSize > total") << head(0x7D, 1, 5, 1, -1, -1, 1, 3, 4) << -1;
    QTest::newRow("payloadDataCurrentSize -2") << head(0x7D, 1, 5, 1, -1, -1, 1, 3, -2) << -1;
    // Two blocks of 2 GiB each could never be held: refused, not waited for.
    QTest::newRow("declared sizes beyond any buffer")
        << head(0x7D, 1, 5, 1, 0x7FFFFFFF, 0x7FFFFFFF, 1, 0x7FFFFFFF, 0x7FFFFFFF) << -1;
    QTest::newRow("large but possible declared size, nothing present")
        << head(0x7D, 1, 5, 1, -1, -1, 1, 1000000, 1000000) << 1000000;
}

void JQNetworkPackageTest::headCheck()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, expected);
    QCOMPARE(JQNetworkPackage::missingBytesForPackage(buffer), expected);
}

void JQNetworkPackageTest::wireBytes_data()
{
    QTest::addColumn<JQNetworkPackageSharedPointer>("package");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray meta = R"({"appendData":{},"targetActionFlag":"echo"})";
    QTest::newRow("payload with action")
        << JQNetworkPackage::createPackagesFromPayloadData("echo", "hi", {}, 7, -1, false).first()
        << QByteArray::fromHex("7d0107000000012b0000002b000000010200000002000000") + meta + "hi";
    QTest::newRow("empty payload, no action, no appendData")
        << JQNetworkPackage::createPackagesFromPayloadData(QString(), QByteArray(), {}, 9, 1024, true).first()
        << QByteArray::fromHex("7d010900000001ffffffffffffffff01ffffffffffffffff");
    QTest::newRow("data request")
        << JQNetworkPackage::createDataRequestPackage(0x01020304)
        << QByteArray::fromHex("7d020403020101ffffffffffffffff01ffffffffffffffff");
    QTest::newRow("file data request")
        << JQNetworkPackage::createFileDataRequestPackage(1000000000)
        << QByteArray::fromHex("7d0400ca9a3b01ffffffffffffffff01ffffffffffffffff");
    const QByteArray appendMeta = R"({"appendData":{"k":1},"targetActionFlag":""})";
    QTest::newRow("appendData without action")
        << JQNetworkPackage::createPackagesFromPayloadData(QString(), "x", {{"k", 1}}, 3, -1, false).first()
        << head(0x7D, 1, 3, 1, appendMeta.size(), appendMeta.size(), 1, 1, 1) + appendMeta + "x";
}

void JQNetworkPackageTest::wireBytes()
{
    QFETCH(JQNetworkPackageSharedPointer, package);
    QFETCH(QByteArray, expected);
    QCOMPARE(package->toRawData().toHex(), expected.toHex());

    // And the receiving side reads back the same head.
    QByteArray buffer = expected;
    QCOMPARE(JQNetworkPackage::missingBytesForPackage(buffer), 0);
    const auto taken = JQNetworkPackage::takePackage(buffer);
    QVERIFY(buffer.isEmpty());
    QCOMPARE(taken->randomFlag(), package->randomFlag());
    QCOMPARE(taken->packageFlag(), package->packageFlag());
    QVERIFY(taken->isCompletePackage());
}

void JQNetworkPackageTest::payloadFragments_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<qint64>("maxFragmentSize");
    QTest::addColumn<QList<int>>("fragmentLengths");
    QTest::addColumn<bool>("firstComplete");

    QTest::newRow("exactly maxFragmentSize") << 1000 << qint64(1000) << QList<int>{1000} << true;
    QTest::newRow("maxFragmentSize + 1") << 1001 << qint64(1000) << QList<int>{1000, 1} << false;
    QTest::newRow("3 MiB with 1 MiB fragments") << 3 * 1024 * 1024 << qint64(1024 * 1024)
                                                << QList<int>{1048576, 1048576, 1048576} << false;
    QTest::newRow("-1 sends one package") << 5000 << qint64(-1) << QList<int>{5000} << true;
    QTest::newRow("0 cannot advance: one package") << 10 << qint64(0) << QList<int>{10} << true;
    QTest::newRow("shorter than a fragment") << 10 << qint64(1000) << QList<int>{10} << true;
}

void JQNetworkPackageTest::payloadFragments()
{
    QFETCH(int, payloadSize);
    QFETCH(qint64, maxFragmentSize);
    QFETCH(QList<int>, fragmentLengths);
    QFETCH(bool, firstComplete);

    const QByteArray payload(payloadSize, 'p');
    const auto packages = JQNetworkPackage::createPackagesFromPayloadData("act", payload, {}, 11, maxFragmentSize, false);
    QCOMPARE(packages.size(), fragmentLengths.size());
    qint64 offset = 0;
    for (int i = 0; i < packages.size(); ++i) {
        const auto &package = packages[i];
        QCOMPARE(package->randomFlag(), 11);
        QCOMPARE(package->packageFlag(), qint8(1));
        QCOMPARE(package->payloadDataTotalSize(), payloadSize);
        QCOMPARE(package->fragmentIndex(), qint32(offset));
        QCOMPARE(package->fragmentLength(), fragmentLengths[i]);
        QCOMPARE(package->payloadDataCurrentSize(), fragmentLengths[i]);
        // Only the first fragment carries the metadata.
        QCOMPARE(package->metaDataCurrentSize() > 0, i == 0);
        QCOMPARE(package->isCompletePackage(), i == 0 && firstComplete);
        offset += fragmentLengths[i];
    }
}

void JQNetworkPackageTest::fragmentsJoinBack_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("maxFragmentSize");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<bool>("withMetaData");

    QTest::newRow("plain, 4 fragments") << randomBytes(4000, 1) << qint64(1024) << false << true;
    QTest::newRow("compressible, compressed") << QByteArray(100000, 'z') << qint64(30000) << true << true;
    QTest::newRow("incompressible, asked to compress") << randomBytes(5000, 2) << qint64(2000) << true << true;
    QTest::newRow("one byte") << QByteArray("!") << qint64(1024) << true << true;
    // A reply: no action and no appendData, so no metadata in any fragment.
    QTest::newRow("3 fragments without metadata") << randomBytes(3000, 4) << qint64(1000) << false << false;
}

void JQNetworkPackageTest::fragmentsJoinBack()
{
    QFETCH(QByteArray, payload);
    QFETCH(qint64, maxFragmentSize);
    QFETCH(bool, compress);
    QFETCH(bool, withMetaData);

    const QString action = withMetaData ? QStringLiteral("join") : QString();
    const QVariantMap appendData = withMetaData ? QVariantMap{{"n", 3}} : QVariantMap();
    const auto packages = JQNetworkPackage::createPackagesFromPayloadData(action, payload, appendData, 42, maxFragmentSize, compress);
    QByteArray wire;
    for (const auto &package : packages) {
        wire += package->toRawData();
    }

    JQNetworkPackageSharedPointer joined;
    while (!wire.isEmpty()) {
        QCOMPARE(JQNetworkPackage::missingBytesForPackage(wire), 0);
        const auto taken = JQNetworkPackage::takePackage(wire);
        QVERIFY(!taken->isAbandonPackage());
        if (!joined) {
            joined = taken;
        } else {
            QVERIFY(joined->mixPackage(taken));
        }
    }
    QVERIFY(joined->isCompletePackage());
    QCOMPARE(joined->payloadData(), payload);
    QCOMPARE(joined->targetActionFlag(), action);
    QCOMPARE(joined->appendData(), appendData);
    QCOMPARE(joined->metaDataTotalSize() > 0, withMetaData);
}

void JQNetworkPackageTest::compressionNeverGrowsAHead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("expectCompressed");

    QTest::newRow("random bytes stay plain") << randomBytes(4096, 3) << false;
    QTest::newRow("zeros are compressed") << QByteArray(4096, '\0') << true;
    QTest::newRow("empty stays plain") << QByteArray() << false;
}

void JQNetworkPackageTest::compressionNeverGrowsAHead()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, expectCompressed);

    QList<JQNetworkPackageSharedPointer> packages;
    if (!data.isEmpty()) {
        packages << JQNetworkPackage::createPackagesFromPayloadData("a", data, {}, 1, -1, true);
    }
    packages << JQNetworkPackage::createPackageFromFileData("a", QFileInfo(), data, {}, 1, true);

    for (const auto &package : packages) {
        QCOMPARE(package->payloadDataEncoding() == JQNetworkPackage::CompressedEncoding, expectCompressed);
        QByteArray raw = package->toRawData();
        // The receiver's head check accepts every package the sender makes.
        QCOMPARE(JQNetworkPackage::missingBytesForPackage(raw), 0);
        const auto taken = JQNetworkPackage::takePackage(raw);
        QVERIFY(taken->isCompletePackage());
        QCOMPARE(taken->payloadData(), data);
    }
}

void JQNetworkPackageTest::forgedCompressedBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<qint32>("declaredTotal");

    const QByteArray plain(64 * 1024, 'a');
    const QByteArray block = qCompress(plain, 4);
    QTest::newRow("length field beyond the declared total") << withLengthField(block, 0x7FFFFFF0) << plain.size();
    QTest::newRow("length field smaller than the real output") << withLengthField(block, 100) << plain.size();
    QTest::newRow("length field larger than the real output") << withLengthField(block, plain.size() + 10) << plain.size() + 10;
    QTest::newRow("truncated zlib stream") << block.left(block.size() / 2) << plain.size();
    QTest::newRow("not zlib at all") << withLengthField(QByteArray(40, 'q'), 30) << 60;
    QTest::newRow("length field only, no stream") << QByteArray::fromHex("00000010") << 16;
    QTest::newRow("shorter than the length field") << QByteArray::fromHex("0000") << 16;
}

void JQNetworkPackageTest::forgedCompressedBlocks()
{
    QFETCH(QByteArray, block);
    QFETCH(qint32, declaredTotal);

    QByteArray wire = head(0x7D, 1, 9, 1, -1, -1, 2, declaredTotal, block.size()) + block;
    if (block.size() > declaredTotal) {
        QSKIP("block longer than its declared total: refused by the head check already");
    }
    QCOMPARE(JQNetworkPackage::missingBytesForPackage(wire), 0);
    const auto package = JQNetworkPackage::takePackage(wire);
    QVERIFY(wire.isEmpty());
    QVERIFY(package->isAbandonPackage());
    QVERIFY(package->payloadData().size() <= block.size());

    QByteArray output;
    QVERIFY(!JQNetworkPackage::uncompress(block, declaredTotal, &output));
    QVERIFY(output.isEmpty());
}

void JQNetworkPackageTest::mixFailures_data()
{
    QTest::addColumn<JQNetworkPackageSharedPointer>("first");
    QTest::addColumn<JQNetworkPackageSharedPointer>("second");
    QTest::addColumn<QString>("reason");

    auto fragments = [](qint32 randomFlag, int size = 300, qint64 fragment = 100) {
        return JQNetworkPackage::createPackagesFromPayloadData("m", QByteArray(size, 'm'), {}, randomFlag, fragment, false);
    };
    auto received = [](const JQNetworkPackageSharedPointer &sent) {
        QByteArray raw = sent->toRawData();
        return JQNetworkPackage::takePackage(raw);
    };
    const auto a = fragments(1);
    const auto b = fragments(2);
    const auto longer = fragments(1, 400);
    const auto complete = JQNetworkPackage::createPackagesFromPayloadData("m", "x", {}, 1, -1, false);

    QTest::newRow("current complete") << received(complete.first()) << received(a[1]) << "current package is complete";
    QTest::newRow("mix complete") << received(a[0]) << received(complete.first()) << "mix package is complete";
    QTest::newRow("randomFlag differs") << received(a[0]) << received(b[1]) << "randomFlag not same";
    QTest::newRow("payload total differs") << received(a[0]) << received(longer[1]) << "payloadDataTotalSize not same";

    // 200 bytes joined so far, and a 150-byte fragment of the same 300.
    auto joinedTwice = received(a[0]);
    joinedTwice->mixPackage(received(a[1]));
    QTest::newRow("payload overmuch") << joinedTwice << received(fragments(1, 300, 150)[1]) << "payloadDataCurrentSize overmuch";
}

void JQNetworkPackageTest::mixFailures()
{
    QFETCH(JQNetworkPackageSharedPointer, first);
    QFETCH(JQNetworkPackageSharedPointer, second);
    QFETCH(QString, reason);

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("JQNetworkPackage::mixPackage: %1").arg(reason)));
    QVERIFY(!first->mixPackage(second));
    QVERIFY(first->isAbandonPackage());
    QVERIFY(second->isAbandonPackage());
}

void JQNetworkPackageTest::abandonedStaysAbandoned()
{
    auto receive = [](const JQNetworkPackageSharedPointer &sent) {
        QByteArray raw = sent->toRawData();
        return JQNetworkPackage::takePackage(raw);
    };
    const auto a = JQNetworkPackage::createPackagesFromPayloadData("m", QByteArray(300, 'm'), {}, 1, 100, false);
    const auto b = JQNetworkPackage::createPackagesFromPayloadData("m", QByteArray(300, 'm'), {}, 2, 100, false);
    auto first = receive(a[0]);
    auto stranger = receive(b[1]);
    QTest::ignoreMessage(QtDebugMsg, "JQNetworkPackage::mixPackage: randomFlag not same");
    QVERIFY(!first->mixPackage(stranger));

    QTest::ignoreMessage(QtDebugMsg, "JQNetworkPackage::mixPackage: current package is abandon package");
    QVERIFY(!first->mixPackage(receive(a[1])));
    auto fresh = receive(b[0]);
    QTest::ignoreMessage(QtDebugMsg, "JQNetworkPackage::mixPackage: mix package is abandon package");
    QVERIFY(!fresh->mixPackage(stranger));
}

void JQNetworkPackageTest::fileFragmentMetadata()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("report.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    const QFileInfo info(file.fileName());

    const auto first = JQNetworkPackage::createPackageFromFileData("sendFile", info, "01234", {{"a", "b"}}, 77, false);
    QCOMPARE(first->packageFlag(), qint8(3));
    QVERIFY(first->isCompletePackage());
    QCOMPARE(first->payloadDataTotalSize(), 5);
    QByteArray raw = first->toRawData();
    const auto received = JQNetworkPackage::takePackage(raw);
    QCOMPARE(received->fileName(), QStringLiteral("report.txt"));
    QCOMPARE(received->fileSize(), qint64(10));
    QCOMPARE(received->filePermissions(), static_cast<qint32>(info.permissions()));
    QCOMPARE(received->fileLastModifiedTime(), info.lastModified().toMSecsSinceEpoch());
    QCOMPARE(received->targetActionFlag(), QStringLiteral("sendFile"));
    QCOMPARE(received->appendData().value("a").toString(), QStringLiteral("b"));

    // A later fragment names no file: only the two fixed keys.
    const auto later = JQNetworkPackage::createPackageFromFileData(QString(), QFileInfo(), "56789", {}, 77, false);
    const QJsonObject object = QJsonDocument::fromJson(later->metaData()).object();
    QCOMPARE(object.keys(), (QStringList{"appendData", "targetActionFlag"}));
}

void JQNetworkPackageTest::safeFileName_data()
{
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "photo.png" << "photo.png";
    QTest::newRow("parent escape") << "../../.bashrc" << ".bashrc";
    QTest::newRow("absolute path") << "/etc/passwd" << "passwd";
    QTest::newRow("windows path") << "C:\\Users\\me\\doc.txt" << "doc.txt";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("trailing slash") << "dir/" << "";
    QTest::newRow("ends in dot dot") << "a/.." << "";
    QTest::newRow("nul inside") << QString("a") + QChar(0) + "b" << "";
    QTest::newRow("newline inside") << "report\nforged line.txt" << "";
    QTest::newRow("carriage return") << "a\rb" << "";
    QTest::newRow("escape character") << QString("a") + QChar(0x1B) + "[2Jb" << "";
    QTest::newRow("leading tilde") << "~root" << "";
    QTest::newRow("tilde after a folder") << "x/~" << "";
    QTest::newRow("three dots") << "..." << "";
    QTest::newRow("only dots") << "dir/....." << "";
    QTest::newRow("tilde inside is fine") << "notes~.txt" << "notes~.txt";
    QTest::newRow("leading dot is fine") << ".hidden" << ".hidden";
}

void JQNetworkPackageTest::safeFileName()
{
    QFETCH(QString, peerName);
    QFETCH(QString, expected);
    QCOMPARE(JQNetworkConnect::safeFileName(peerName), expected);
}

QTEST_GUILESS_MAIN(JQNetworkPackageTest)
#include "jqnetworkpackagetest.moc"
