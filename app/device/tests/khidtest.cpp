#include "app/device/tests/devicetestsupport.h"
#include "app/device/khid.h"
#include "app/device/khidwatcher.h"
#include "app/device/kusbdevice.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using KHID::KUSBDevice;

class KHidTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
    void cleanup() { resetSimulatedHardware(); }

    // Which collection initDevice(0x2F1C, 0x2030, usage, page, feature) takes
    // among: a "0E/FF00 feature 8", b "0E/FF00 feature 20", c "00/FF01".
    void matching_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("feature");
        QTest::addColumn<QString>("taken");
        QTest::newRow("feature length 0 takes the first") << 0x0E << 0xFF00 << 0 << "a";
        QTest::newRow("other feature length skipped, later one taken") << 0x0E << 0xFF00 << 20 << "b";
        QTest::newRow("no feature length matches") << 0x0E << 0xFF00 << 9 << "";
        QTest::newRow("interrupt channel") << 0x00 << 0xFF01 << 0 << "c";
        QTest::newRow("same page, other usage") << 0x0F << 0xFF00 << 0 << "";
        QTest::newRow("usage of the command channel on the interrupt page") << 0x0E << 0xFF01 << 0 << "";
    }
    void matching()
    {
        QFETCH(int, usage);
        QFETCH(int, page);
        QFETCH(int, feature);
        QFETCH(QString, taken);
        ListedHid *hid = installListed();
        hid->collections = {collection("other-product", 0x0E, 0xFF00, 0, 0x2031), collection("a", 0x0E, 0xFF00, 8),
                            collection("b", 0x0E, 0xFF00, 20), collection("c", 0x00, 0xFF01)};
        KUSBDevice device;
        QVERIFY(!device.initDevice(0x2F1C, 0x2030, quint16(usage), quint16(page), quint16(feature)));
        // The listed collections never open: the one taken is the one tried.
        QCOMPARE(hid->opened, taken.isEmpty() ? QStringList() : QStringList{taken});
        QCOMPARE(device.detail().devicePath, taken);
    }

    void enumerationSkipsUndescribableInterfaces()
    {
        ListedHid *hid = installListed();
        hid->failures = {platform::HidDescribeFailure::Open, platform::HidDescribeFailure::Attributes,
                         platform::HidDescribeFailure::Descriptor};
        hid->collections = {collection("a", 1, 2), collection("b", 1, 2), collection("c", 1, 2)};
        QStringList seen;
        KHID::enumerateDevices([&](KHidDetail d, bool &carryOn) {
            seen << d.devicePath;
            carryOn = seen.size() < 2;
        });
        QCOMPARE(seen, (QStringList{"a", "b"}));
    }

    void featureValueCapsAreCappedAtTen()
    {
        ListedHid *hid = installListed();
        platform::HidCollection c = collection("a", 1, 2);
        c.featureValueCaps.resize(12);
        for (int i = 0; i < 12; ++i)
            c.featureValueCaps[i].ReportID = quint8(i + 1);
        hid->collections = {c};
        QVector<HIDP_VALUE_CAPS> got;
        KHID::enumerateDevices([&](KHidDetail d, bool &) { got = d.capAbilitiesValue; });
        QCOMPARE(got.size(), 10);
        QCOMPARE(got.last().ReportID, quint8(10));
    }

    void productStringToName_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << "ZB310A Receiver" << "ZB310A Receiver";
        QTest::newRow("stops at the first zero unit") << QString("AB") + QChar(0) + "CD" << "AB";
        // U+00E4 keeps its low byte E4, which is no valid UTF-8 on its own.
        QTest::newRow("latin-1 mangled") << QString::fromUtf8("Mäus") << QString::fromUtf8("M\xEF\xBF\xBDus");
        // U+4E2D (中) keeps 2D, "-".
        // U+9F20 U+6807 U+4E2D keep 20, 07 and 2D.
        QTest::newRow("chinese mangled") << QString::fromUtf8("鼠标中") << QString::fromLatin1(" \x07-");
        QTest::newRow("64 units at most") << QString(70, 'x') << QString(64, 'x');
    }
    void productStringToName()
    {
        QFETCH(QString, product);
        QTEST(KHID::productStringToName(product), "name");
    }

    void openAndExchangeWithTheSimulator()
    {
        SimFixture sim;
        LogRecorder log;
        {
            KUSBDevice device;
            QVERIFY(!device.isRunning());
            quint8 buf[64] = {};
            QVERIFY(!device.getInputReport(0xBA, buf, sizeof buf));
            QVERIFY(!device.setOutputReport(0xBA, buf, 2));
            QVERIFY(!device.readHandle());
            QVERIFY(device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
            QVERIFY(device.isRunning());
            QVERIFY(device.readHandle());
            QCOMPARE(device.detail().devicePath, sim->receiverPaths(0).at(3));

            // Payloads are padded to, or cut at, OutputReportByteLength - 1 = 32 bytes.
            QByteArray longPayload(40, 0);
            longPayload[0] = char(0xAC);
            for (int i = 1; i < 40; ++i)
                longPayload[i] = char(i);
            QVERIFY(device.setOutputReport(0xBA, reinterpret_cast<const quint8 *>(longPayload.constData()), 40));
            QVERIFY(device.setOutputReport(0xBA, reinterpret_cast<const quint8 *>("\xAC"), 1));
            const QList<QByteArray> sent = sim->requests(0);
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent[0], QByteArray(1, char(0xBA)) + longPayload.left(32));
            QCOMPARE(sent[1], commandReport("ac"));
            quint8 in[64] = {};
            QVERIFY(device.getInputReport(0xBA, in, sizeof in));
            QCOMPARE(QByteArray(reinterpret_cast<char *>(in), 5).toHex(), QByteArray("0111223344"));

            log.clear();
            QVERIFY(!device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
            QCOMPARE(log.lines(), QStringList{"initDevice : Device正在运行，请先停止Device!"});
        }
        QVERIFY(log.lines().contains("~USBDevice"));
    }

    void runningObjectDoesNotEnumerateAgain()
    {
        SimFixture sim;
        KUSBDevice device;
        QVERIFY(device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
        ListedHid *counting = installListed();
        QVERIFY(!device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
        QCOMPARE(counting->enumerations, 0);
    }

    // A collection that claims longer input reports than the caller's buffer
    // holds never writes past that buffer.
    void inputReportStaysInTheCallersBuffer()
    {
        class LongReports : public platform::HidDevice
        {
        public:
            bool getInputReport(quint8 *buf, int length) override
            {
                memset(buf, 0xAB, size_t(length));
                return true;
            }
            bool setOutputReport(const quint8 *, int) override { return true; }
            int read(quint8 *, int) override { return -1; }
            void cancelRead() override {}
        };
        ListedHid *hid = installListed();
        platform::HidCollection c = collection("long", 0x0E, 0xFF00);
        c.caps.InputReportByteLength = 2000;
        hid->collections = {c};
        hid->device = std::make_shared<LongReports>();
        KUSBDevice device;
        QVERIFY(device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
        QByteArray buffer(64, 0);
        QVERIFY(device.getInputReport(0xBA, reinterpret_cast<quint8 *>(buffer.data()), 32));
        QCOMPARE(buffer.left(32), QByteArray(32, char(0xAB)));
        QCOMPARE(buffer.mid(32), QByteArray(32, 0));
    }

    void failedOpenLeavesTheObjectClosed()
    {
        ListedHid *hid = installListed();
        hid->collections = {collection("a", 0x0E, 0xFF00)};
        LogRecorder log;
        KUSBDevice device;
        QVERIFY(!device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
        QVERIFY(!device.isRunning());
        QVERIFY(log.lines().contains("打开写入句柄失败 13"));
        quint8 buf[64] = {};
        QVERIFY(!device.setOutputReport(0xBA, buf, 2));
    }

    void detailDump()
    {
        SimFixture sim;
        LogRecorder log;
        KUSBDevice device;
        QVERIFY(device.initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
        const QStringList expected{
            "Init Device:",
            "----- base info -----",
            "DevicePath:  sim:receiver0#VID_2F1C&PID_2030&MI_01&Col03",
            "VendorID: 0x2f1c",
            "ProductID: 0x2030",
            "VersionNumber:  256",
            "DeviceName:  ZB310A Receiver",
            "----- capAbilities -----",
            "Usage: 0xe",
            "UsagePage: 0xff00",
            "InputReportByteLength 33",
            "OutputReportByteLength 33",
            "FeatureReportByteLength 0",
            "NumberLinkCollectionNodes 1",
            "NumberInputButtonCaps 0",
            "NumberInputValueCaps 1",
            "NumberInputDataIndices 1",
            "NumberOutputButtonCaps 0",
            "NumberOutputValueCaps 1",
            "NumberOutputDataIndices 1",
            "NumberFeatureButtonCaps 0",
            "NumberFeatureValueCaps 0",
            "NumberFeatureDataIndices 0",
            "----- capAbilities Value ----- capAbilitiesValue count:  0",
            "",
        };
        const QStringList lines = log.lines();
        const int start = lines.indexOf("Init Device:");
        QVERIFY(start >= 0);
        QCOMPARE(lines.mid(start, expected.size()), expected);

        KHidDetail withFeatures = device.detail();
        HIDP_VALUE_CAPS v;
        v.ReportID = 0x12;
        withFeatures.capAbilitiesValue = {v, v};
        const QStringList tail = KHID::detailDumpLines(withFeatures).mid(expected.size() - 3);
        QCOMPARE(tail, (QStringList{"----- capAbilities Value ----- capAbilitiesValue count:  2", "ReportID:  18",
                                    "ReportID:  18", ""}));
    }

    void watcherReportsEveryInterfaceOfTheReceiver()
    {
        SimFixture sim;
        KHID::KHIDWatcher watcher;
        QVERIFY(!watcher.isVisible());
        QVERIFY(watcher.registerNotification());
        QSignalSpy spy(&watcher, &KHID::KHIDWatcher::sigHIDDeviceChange);
        sim->unplug(0);
        sim->plug(0);
        QCOMPARE(spy.size(), 10);
        const QStringList paths = sim->receiverPaths(0);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(spy[i], (QList<QVariant>{false, paths[i]}));
            QCOMPARE(spy[5 + i], (QList<QVariant>{true, paths[i]}));
        }
    }

    void failedRegistrationLogsAndStaysUnregistered()
    {
        platform::simulatedHid().setMonitorAvailable(false); // the system offers no notifications
        LogRecorder log;
        KHID::KHIDWatcher watcher;
        QVERIFY(!watcher.registerNotification());
        QVERIFY(!watcher.isRegistered());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("error: RegisterDeviceNotification, code:"));
    }
};

QTEST_MAIN(KHidTest)
#include "khidtest.moc"
