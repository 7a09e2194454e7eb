#include "devicetestsupport.h"
#include "fdevicecontrol.h"

#include <QSignalSpy>
#include <QTest>

class FDeviceControlTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimFixture> sim;
    std::unique_ptr<FDeviceControl> control;
    FakeClock *clock = nullptr;

    sim::DeviceSimulator &device() { return *sim->sim; }
    QList<QByteArray> sent() { return device().requests(0); }

private Q_SLOTS:
    void init()
    {
        clock = FakeClock::install();
        sim = std::make_unique<SimFixture>();
        device().setSlot(2, 0xA0B0C0D0);
        device().setBattery(0x5A);
        device().setMatrix(QByteArray::fromHex("8891ffffffff"));
        control = std::make_unique<FDeviceControl>();
        QVERIFY(control->initDevice(0x2030));
        device().clearRequests(0);
    }
    void cleanup()
    {
        control.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim.reset();
        KDeviceClock::setInstance(nullptr);
    }

    void readRfAddress()
    {
        LogRecorder log;
        QCOMPARE(control->readRfAddress(), kTestRf);
        QCOMPARE(sent(), QList<QByteArray>{commandReport("ac")});
        QCOMPARE(clock->total(), 10 + 40 + 40);
        QVERIFY(log.lines().isEmpty());
    }

    void readRfAddressFailures_data()
    {
        QTest::addColumn<int>("failedReads");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<quint32>("result");
        QTest::addColumn<int>("requests");
        QTest::newRow("third attempt") << 2 << QByteArray() << kTestRf << 3;
        QTest::newRow("three failures") << 3 << QByteArray() << 0u << 3;
        QTest::newRow("zero address") << 0 << QByteArray::fromHex("0100000000") << 0u << 1;
    }
    void readRfAddressFailures()
    {
        QFETCH(int, failedReads);
        QFETCH(QByteArray, answer);
        device().failNextReads(0, failedReads);
        if (!answer.isEmpty())
            device().queueAnswers(0, {answer});
        LogRecorder log;
        QTEST(control->readRfAddress(), "result");
        QTEST(sent().size(), "requests");
        QVERIFY(log.lines().isEmpty()); // this exchange logs nothing, not even read errors
    }

    void noDeviceMeansNoExchange()
    {
        FDeviceControl fresh;
        LogRecorder log;
        quint32 rf[6];
        int id = -1, power = -1;
        quint8 matrix[6];
        QCOMPARE(fresh.readRfAddress(), 0u);
        QVERIFY(!fresh.readDeviceInfo(rf, &id, &power));
        QVERIFY(!fresh.readDeviceMatrix(matrix));
        QCOMPARE(log.lines(), (QStringList{"device no init", "device no init", "device no init"}));
        QVERIFY(sent().isEmpty());
    }

    void readDeviceInfo()
    {
        LogRecorder log;
        quint32 rf[6] = {};
        int id = -1, power = -1;
        QVERIFY(control->readDeviceInfo(rf, &id, &power));
        QCOMPARE(sent(), (QList<QByteArray>{commandReport("ae01"), commandReport("ae00")}));
        QCOMPARE(id, 0);
        QCOMPARE(power, 0x5A);
        QCOMPARE(rf[0], kTestRf);
        QCOMPARE(rf[1], 0xFFFFFFFFu);
        QCOMPARE(rf[2], 0xA0B0C0D0u);
        QCOMPARE(log.lines(), (QStringList{"当前设备型号: 31a01", "设备电量: 90", "设备ID号: 0",
                                           "设备0RF地址: 11 22 33 44", "设备1RF地址: ff ff ff ff",
                                           "设备2RF地址: a0 b0 c0 d0", "设备3RF地址: ff ff ff ff",
                                           "设备4RF地址: ff ff ff ff", "设备5RF地址: ff ff ff ff"}));
        QCOMPARE(clock->total(), 10 + 40 + 40 + 40);
    }

    // The poll is valid once one of its 24 address bytes is not zero; all
    // slots empty (FF) is a valid answer.
    void readDeviceInfoPolls_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers"); // start ack, then polls
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("requests");
        const QByteArray ack = QByteArray::fromHex("01");
        const QByteArray zeros = QByteArray::fromHex("01310a00015a00") + QByteArray(24, 0);
        const QByteArray empty = QByteArray::fromHex("01310a00015a03") + QByteArray(24, char(0xFF));
        QTest::newRow("three all-zero polls") << QList<QByteArray>{ack, zeros, zeros, zeros} << false << 4;
        QTest::newRow("all slots empty") << QList<QByteArray>{ack, empty} << true << 2;
        QTest::newRow("valid at the third poll") << QList<QByteArray>{ack, zeros, zeros, empty} << true << 4;
    }
    void readDeviceInfoPolls()
    {
        QFETCH(QList<QByteArray>, answers);
        device().queueAnswers(0, answers);
        quint32 rf[6] = {};
        int id = -1, power = -1;
        QTEST(control->readDeviceInfo(rf, &id, &power), "result");
        QTEST(sent().size(), "requests");
    }

    void readDeviceInfoStartFails_data()
    {
        QTest::addColumn<int>("failedWrites");
        QTest::addColumn<int>("failedReads");
        QTest::addColumn<QString>("line");
        QTest::newRow("start write") << 1 << 0 << "send errot 0";
        QTest::newRow("start read") << 0 << 1 << "read error";
    }
    void readDeviceInfoStartFails()
    {
        QFETCH(int, failedWrites);
        QFETCH(int, failedReads);
        QFETCH(QString, line);
        device().failNextWrites(0, failedWrites);
        device().failNextReads(0, failedReads);
        LogRecorder log;
        quint32 rf[6];
        int id, power;
        QVERIFY(!control->readDeviceInfo(rf, &id, &power));
        QCOMPARE(log.lines(), QStringList{line});
        QCOMPARE(sent().size(), 1 - failedWrites); // no poll follows a failed start
    }

    void readDeviceMatrix()
    {
        LogRecorder log;
        quint8 matrix[6] = {};
        QVERIFY(control->readDeviceMatrix(matrix));
        QCOMPARE(sent(), (QList<QByteArray>{commandReport("b101"), commandReport("b100")}));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(matrix), 6).toHex(), QByteArray("8891ffffffff"));
        QCOMPARE(log.lines(), QStringList{"设备矩阵信息: 88 91 ff ff ff ff"});
        device().queueAnswers(0, {QByteArray::fromHex("01"), QByteArray::fromHex("01"), QByteArray::fromHex("01"),
                                  QByteArray::fromHex("01")});
        QVERIFY(!control->readDeviceMatrix(matrix)); // all-zero matrix: not ready, three times
    }

    void sendDeviceMatrix_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("six bytes, five zeros follow") << QByteArray::fromHex("889100ffffff")
                                                       << commandReport("b0889100ffffff0000000000");
        QTest::newRow("slot clear") << QByteArray::fromHex("3f04ffffffff") << commandReport("b03f04ffffffff");
        QTest::newRow("twelve bytes are cut to eleven")
            << QByteArray::fromHex("0102030405060708090a0b0c") << commandReport("b00102030405060708090a0b");
    }
    void sendDeviceMatrix()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, report);
        int length = data.size();
        QVERIFY(control->sendDeviceMatrix(reinterpret_cast<const quint8 *>(data.constData()), &length));
        QCOMPARE(sent(), QList<QByteArray>{report});
    }

    void sendDeviceMatrixFailsAfterThreeAttempts()
    {
        device().failNextReads(0, 3);
        LogRecorder log;
        const quint8 data[6] = {0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        int length = 6;
        QVERIFY(!control->sendDeviceMatrix(data, &length));
        QCOMPARE(log.lines(), (QStringList{"read error", "read error", "read error", "写入矩阵信息失败"}));
        QCOMPARE(sent().size(), 3);
    }

    void switchDevice_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<quint32>("rf");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("slot 2, rf not carried") << 2 << 0xA0B0C0D0u << commandReport("ad0201040302");
        QTest::newRow("by RF address") << 0xFF << 0xA0B0C0D0u << commandReport("ad02010403ffa0b0c0d0");
    }
    void switchDevice()
    {
        QFETCH(int, id);
        QFETCH(quint32, rf);
        QFETCH(QByteArray, report);
        LogRecorder log;
        control->switchDevice(id, 0x0102, 0x0304, rf);
        QCOMPARE(sent(), QList<QByteArray>{report});
        QCOMPARE(device().answerCount(0), 0); // no answer is read
        QCOMPARE(device().currentSlot(), 2);
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(clock->total(), 10);
    }

    void initDeviceRetries_data()
    {
        QTest::addColumn<int>("plugAtPause"); // 0: never
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("pauses");
        QTest::newRow("sixth attempt") << 5 << true << 5;
        QTest::newRow("second attempt") << 1 << true << 1;
        QTest::newRow("never") << 0 << false << 5;
    }
    void initDeviceRetries()
    {
        QFETCH(int, plugAtPause);
        device().unplug(0);
        clock->onPause = [&](int n, int) {
            if (n == plugAtPause)
                device().plug(0);
        };
        FDeviceControl fresh;
        LogRecorder log;
        QTEST(fresh.initDevice(0x2030), "result");
        QTEST(clock->count(), "pauses");
        QCOMPARE(clock->total(), 1000 * clock->count());
        QTEST(fresh.isInitialised(), "result");
        QVERIFY(log.lines().contains(QStringLiteral("[INFO] init device %1").arg(plugAtPause ? "true" : "false")));
    }
};

QTEST_GUILESS_MAIN(FDeviceControlTest)
#include "fdevicecontroltest.moc"
