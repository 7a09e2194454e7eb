#include "platform/hid/hiddescriptorparser.h"
#include "platform/hid/tests/hidfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using platform::HidDescriptorInfo;
using platform::HidDescriptorParser;

namespace {

// One collection as "page/usage in out feature links", e.g. "0001/0002 9 0 0 2".
QString summary(const platform::HidTopCollection &c)
{
    return QStringLiteral("%1/%2 %3 %4 %5 %6")
        .arg(c.caps.UsagePage, 4, 16, QLatin1Char('0'))
        .arg(c.caps.Usage, 4, 16, QLatin1Char('0'))
        .arg(c.caps.InputReportByteLength)
        .arg(c.caps.OutputReportByteLength)
        .arg(c.caps.FeatureReportByteLength)
        .arg(c.caps.NumberLinkCollectionNodes);
}

} // namespace

class HidDescriptorParserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Lengths include the report-ID byte (also for unnumbered devices) and
    // are the largest report of that kind among the collection's report IDs.
    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QStringList>("collections");
        QTest::addColumn<QString>("featureValueReportIds"); // per collection, '|' separated
        QTest::newRow("USB mouse, no report IDs")
            << "usb-mouse-wheel-pan.rdesc" << false << QStringList{"0001/0002 9 0 0 2"} << "";
        QTest::newRow("boot keyboard with LED output")
            << "usb-boot-keyboard.rdesc" << false << QStringList{"0001/0006 9 2 0 1"} << "";
        QTest::newRow("receiver mouse interface with feature items")
            << "receiver-mouse-consumer.rdesc" << true
            << QStringList{"0001/0002 10 0 2 5", "000c/0001 5 0 2 2"} << "12 12|17 17";
        QTest::newRow("receiver consumer, vendor and system interface")
            << "receiver-consumer-vendor-system.rdesc" << true
            << QStringList{"000c/0001 32 0 32 1", "000c/0001 8 0 0 1", "ffbc/0088 2 0 0 1", "0001/0080 2 0 0 1"}
            << "20 22 23 24 25 26|||";
        QTest::newRow("receiver mouse, consumer and system interface")
            << "receiver-mouse-consumer-system.rdesc" << true
            << QStringList{"0001/0002 9 0 0 2", "000c/0001 5 0 0 1", "0001/0080 2 0 0 1"} << "||";
        QTest::newRow("receiver vendor collections")
            << "receiver-vendor-collections.rdesc" << true
            << QStringList{"ff00/0001 7 7 0 1", "ff00/0002 20 20 0 1"} << "|";
        QTest::newRow("touchpad with feature reports")
            << "i2c-touchpad.rdesc" << true
            << QStringList{"0001/0002 9 0 5 2", "ff00/0001 12 0 953 1", "000d/0005 12 0 257 2", "000d/000e 0 0 3 3"}
            << "0e 0e|0d 0c 0b|02 02 06|03";
        QTest::newRow("Bluetooth mouse with keyboard and vendor collections")
            << "bt-mouse-keyboard-vendor.rdesc" << true
            << QStringList{"0001/0002 7 0 0 2", "000c/0001 2 0 0 1", "ff00/0001 7 7 0 1", "ff00/0002 20 20 0 1",
                           "0001/0006 9 2 0 1", "000c/0001 2 0 0 1"}
            << "|||||";
        QTest::newRow("Bluetooth mouse with a vendor page")
            << "bt-mouse-vendor-page.rdesc" << true << QStringList{"0001/0002 8 0 0 2", "ff43/0202 20 20 0 1"}
            << "|";
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, collections);
        QFETCH(QString, featureValueReportIds);
        const QByteArray bytes = fixture(file);
        QVERIFY2(!bytes.isEmpty(), qPrintable(file));
        const HidDescriptorInfo info = HidDescriptorParser::parse(bytes);
        QVERIFY2(info.ok, qPrintable(info.error));
        QTEST(info.numbered, "numbered");
        QStringList got;
        QStringList ids;
        for (const platform::HidTopCollection &c : info.collections) {
            got << summary(c);
            QStringList one;
            for (const platform::HidValueCaps &v : c.featureValueCaps)
                one << QStringLiteral("%1").arg(v.ReportID, 2, 16, QLatin1Char('0'));
            ids << one.join(QLatin1Char(' '));
            QCOMPARE(int(c.caps.NumberFeatureValueCaps), c.featureValueCaps.size());
        }
        QCOMPARE(got, collections);
        QCOMPARE(ids.join(QLatin1Char('|')), featureValueReportIds);
    }

    // Counts of the plain USB mouse: 10 buttons in one range, X, Y, wheel, AC Pan.
    void buttonAndValueCounts()
    {
        const HidDescriptorInfo info = HidDescriptorParser::parse(fixture("usb-mouse-wheel-pan.rdesc"));
        QVERIFY(info.ok);
        const platform::HidCaps &c = info.collections.first().caps;
        QCOMPARE(c.NumberInputButtonCaps, quint16(1));
        QCOMPARE(c.NumberInputValueCaps, quint16(4));
        QCOMPARE(c.NumberOutputButtonCaps + c.NumberOutputValueCaps + c.NumberFeatureValueCaps, 0);
        QCOMPARE(info.collections.first().inputReportIds, QVector<quint8>{0});
    }

    void featureValueCapsDetails()
    {
        // Touchpad: report 0x0D is 4 bytes of vendor usage 0xC5, 0x0C 952 bytes of 0xC6.
        const HidDescriptorInfo info = HidDescriptorParser::parse(fixture("i2c-touchpad.rdesc"));
        QVERIFY(info.ok);
        const QVector<platform::HidValueCaps> &v = info.collections[1].featureValueCaps;
        QCOMPARE(v.size(), 3);
        QCOMPARE(v[0].ReportID, quint8(0x0D));
        QCOMPARE(v[0].UsagePage, quint16(0xFF00));
        QCOMPARE(v[0].UsageMin, quint16(0xC5));
        QCOMPARE(v[0].BitSize, quint16(8));
        QCOMPARE(v[0].ReportCount, quint16(4));
        QCOMPARE(v[1].ReportCount, quint16(952));
    }

    void broken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("item cut off") << QByteArray::fromHex("05010902a10175");
        QTest::newRow("collection not closed") << QByteArray::fromHex("05010902a101750895018102");
        QTest::newRow("end without collection") << QByteArray::fromHex("c0");
        QTest::newRow("main item outside collection") << QByteArray::fromHex("750895018102");
        QTest::newRow("report ID 0") << QByteArray::fromHex("05010902a1018500c0");
        QTest::newRow("pop without push") << QByteArray::fromHex("b4");
        QTest::newRow("no collection") << QByteArray::fromHex("0501");
        QTest::newRow("report over 64 KiB") << QByteArray::fromHex("0600ff0901a101750896ffff8102c0");
        QTest::newRow("longer than 4096 bytes") << QByteArray(4097, char(0x04));
    }
    void broken()
    {
        QFETCH(QByteArray, bytes);
        const HidDescriptorInfo info = HidDescriptorParser::parse(bytes);
        QVERIFY(!info.ok);
        QVERIFY(!info.error.isEmpty());
        QVERIFY(info.collections.isEmpty());
    }

    void pushPopRestoresGlobals()
    {
        // Report size 8 pushed, changed to 16 for one field, popped back to 8.
        const QByteArray d = QByteArray::fromHex("0600ff0901a1017508950109018102a47510090281"
                                                 "02b409038102c0");
        const HidDescriptorInfo info = HidDescriptorParser::parse(d);
        QVERIFY2(info.ok, qPrintable(info.error));
        QCOMPARE(info.collections.first().caps.InputReportByteLength, quint16(1 + 1 + 2 + 1));
    }

    // Every prefix of every fixture parses without crashing; a prefix that
    // parses (it ends after a complete top-level collection) yields fewer
    // collections than the whole descriptor.
    void prefixesOfFixtures()
    {
        const QStringList files = QDir(QStringLiteral(HID_TEST_DATA)).entryList({"*.rdesc"});
        QVERIFY(files.size() >= 9);
        for (const QString &file : files) {
            const QByteArray bytes = fixture(file);
            const int whole = HidDescriptorParser::parse(bytes).collections.size();
            for (int n = 1; n < bytes.size(); ++n) {
                const HidDescriptorInfo info = HidDescriptorParser::parse(bytes.left(n));
                if (info.ok)
                    QVERIFY2(info.collections.size() < whole,
                             qPrintable(QStringLiteral("%1 cut at %2").arg(file).arg(n)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(HidDescriptorParserTest)
#include "hiddescriptorparsertest.moc"
