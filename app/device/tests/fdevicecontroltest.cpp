#include "app/device/tests/devicetestsupport.h"
#include "app/device/fdevicecontrol.h"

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
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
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

    // ------------------------------------------------ matrix and device array

    void decodeMatrix_data()
    {
        QTest::addColumn<QByteArray>("matrix");
        QTest::addColumn<QByteArray>("order");
        QTest::newRow("written form 88 91") << QByteArray("8891ffffffff") << QByteArray("000102ffffff");
        QTest::newRow("orientation 00: left in bits 5-3") << QByteArray("0affffffffff") << QByteArray("0102ffffffff");
        QTest::newRow("orientation 01") << QByteArray("4affffffffff") << QByteArray("0102ffffffff");
        QTest::newRow("orientation 11") << QByteArray("c8ffffffffff") << QByteArray("0001ffffffff");
        QTest::newRow("00 and ff carry no pair") << QByteArray("0088ff91ff00") << QByteArray("000102ffffff");
        QTest::newRow("equal slot fields carry no pair") << QByteArray("8912ffffffff") << QByteArray("ffffffffffff");
        QTest::newRow("unrelated pair goes to the next free places") << QByteArray("9a88ffffffff") << QByteArray("02030001ffff");
        QTest::newRow("pair joins on its left member") << QByteArray("88a1ffffffff") << QByteArray("000104ffffff");
        QTest::newRow("left member found: right overwrites its neighbour") << QByteArray("8890ffffffff") << QByteArray("0002ffffffff");
        QTest::newRow("right member found: left overwrites the one before it") << QByteArray("8a88ffffffff") << QByteArray("0001ffffffff");
        QTest::newRow("chain of five pairs; a closing pair changes nothing") << QByteArray("889aa3ac85ff")
                                                                            << QByteArray("000102030405");
    }
    void decodeMatrix()
    {
        QFETCH(QByteArray, matrix);
        QFETCH(QByteArray, order);
        QCOMPARE(FDeviceControl::decodeMatrix(QByteArray::fromHex(matrix)).toHex(), order);
    }

    void buildDeviceArray_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("usedSlots"); // slots with an RF address
        QTest::addColumn<int>("currentId");
        QTest::addColumn<QByteArray>("array");
        QTest::newRow("order of the slots in use") << QByteArray("0001ffffffff") << QByteArray("0001") << 1 << QByteArray("0001");
        QTest::newRow("current slot not in the order") << QByteArray("0001ffffffff") << QByteArray("0001") << 3 << QByteArray("0001");
        QTest::newRow("order names an empty slot") << QByteArray("0100ffffffff") << QByteArray("0002") << 0 << QByteArray("0002");
        QTest::newRow("order names no slot") << QByteArray("0107ffffffff") << QByteArray("0001") << 1 << QByteArray("0001");
        QTest::newRow("order misses a slot in use") << QByteArray("0201ffffffff") << QByteArray("000102") << 1 << QByteArray("000102");
        QTest::newRow("kept as ordered") << QByteArray("020001ffffff") << QByteArray("000102") << 0 << QByteArray("020001");
        QTest::newRow("repeated IDs once") << QByteArray("0102ff0001ff") << QByteArray("000102") << 2 << QByteArray("010200");
        QTest::newRow("no slot in use") << QByteArray("ffffffffffff") << QByteArray("") << 0 << QByteArray("");
    }
    void buildDeviceArray()
    {
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, usedSlots);
        QFETCH(int, currentId);
        quint32 rf[6] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        for (const char id : QByteArray::fromHex(usedSlots))
            rf[int(id)] = 0x10000000u + quint32(id);
        QTEST(FDeviceControl::buildDeviceArray(currentId, rf, QByteArray::fromHex(order)).toHex(), "array");
    }

    void encodeDeviceArray_data()
    {
        QTest::addColumn<QByteArray>("array");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("matrix");
        QTest::newRow("0 1 2") << QByteArray("000102") << true << QByteArray("8891ffffffff");
        QTest::newRow("one ID") << QByteArray("03") << true << QByteArray("ffffffffffff");
        QTest::newRow("empty") << QByteArray("") << true << QByteArray("ffffffffffff");
        QTest::newRow("equal neighbours") << QByteArray("0101") << true << QByteArray("00ffffffffff");
        QTest::newRow("seven IDs fill six bytes") << QByteArray("00010203040500") << true << QByteArray("88919aa3ac85");
        QTest::newRow("eight IDs refused") << QByteArray("0001020304050001") << false << QByteArray();
        QTest::newRow("no such slot") << QByteArray("0006") << false << QByteArray();
    }
    void encodeDeviceArray()
    {
        QFETCH(QByteArray, array);
        QFETCH(bool, ok);
        quint8 out[6] = {1, 2, 3, 4, 5, 6};
        QCOMPARE(FDeviceControl::encodeDeviceArray(QByteArray::fromHex(array), out), ok);
        if (ok)
            QTEST(QByteArray(reinterpret_cast<char *>(out), 6).toHex(), "matrix");
    }

    // ------------------------------------------------------------- the slots

    void getDeviceData_data()
    {
        QTest::addColumn<bool>("hasRf");
        QTest::newRow("reads the RF address first") << false;
        QTest::newRow("RF address known") << true;
    }
    void getDeviceData()
    {
        QFETCH(bool, hasRf);
        QSignalSpy rfSpy(control.get(), &FDeviceControl::sigDeviceRF);
        QSignalSpy data(control.get(), &FDeviceControl::sigDeviceData);
        control->getDeviceData(hasRf);
        QCOMPARE(rfSpy.size(), hasRf ? 0 : 1);
        if (!hasRf)
            QCOMPARE(rfSpy[0][0].toUInt(), kTestRf);
        QCOMPARE(data.size(), 1);
        QCOMPARE(data[0][0].toInt(), 0);
        QCOMPARE(data[0][1].value<QVector<uint>>(),
                 (QVector<uint>{kTestRf, 0xFFFFFFFF, 0xA0B0C0D0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
        QCOMPARE(data[0][2].toInt(), 24);
        // matrix 88 91 decodes to 0 1 2, but slot 1 is empty: all slots in use, ascending
        QCOMPARE(data[0][3].toByteArray().toHex(), QByteArray("0002"));
        QCOMPARE(data[0][4].toInt(), 0x5A);
        QList<QByteArray> expected{commandReport("ae01"), commandReport("ae00"), commandReport("b101"),
                                   commandReport("b100")};
        if (!hasRf)
            expected.prepend(commandReport("ac"));
        QCOMPARE(sent(), expected);
    }

    void getDeviceDataWithZeroRfAddress()
    {
        device().queueAnswers(0, {QByteArray::fromHex("0100000000")});
        QSignalSpy errors(control.get(), &FDeviceControl::sigErrorData);
        QSignalSpy data(control.get(), &FDeviceControl::sigDeviceData);
        LogRecorder log;
        control->getDeviceData(false);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0], (QList<QVariant>{false, QStringLiteral("Getting mouse data")}));
        QCOMPARE(data.size(), 0);
        QVERIFY(log.lines().contains("getRFError"));
        QCOMPARE(sent(), QList<QByteArray>{commandReport("ac")}); // no device information read
    }

    void getDeviceDataFailures_data()
    {
        QTest::addColumn<int>("zeroPolls");
        QTest::addColumn<QByteArray>("lastRequest");
        QTest::newRow("device information") << 3 << QByteArray("ae00");
        QTest::newRow("device matrix") << 0 << QByteArray("b100");
    }
    void getDeviceDataFailures()
    {
        QFETCH(int, zeroPolls);
        QFETCH(QByteArray, lastRequest);
        if (zeroPolls)
            device().zeroNextAnswers(0, zeroPolls);
        else
            device().setMatrix(QByteArray(6, 0)); // an all-zero matrix is "not ready"
        QSignalSpy errors(control.get(), &FDeviceControl::sigErrorData);
        LogRecorder log;
        control->getDeviceData(true);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!log.lines().contains("getRFError"));
        QCOMPARE(sent().last(), commandReport(lastRequest));
    }

    void getDevicePower()
    {
        QSignalSpy power(control.get(), &FDeviceControl::sigDevicePower);
        LogRecorder log;
        control->getDevicePower();
        QCOMPARE(power.takeFirst()[0].toInt(), 0x5A);
        QVERIFY(log.lines().contains("device power: 90"));
        device().zeroNextAnswers(0, 3);
        control->getDevicePower();
        QCOMPARE(power.takeFirst()[0].toInt(), -1);
    }

    void writeDeviceArray()
    {
        QSignalSpy updated(control.get(), &FDeviceControl::sigArrayUpdate);
        QSignalSpy failed(control.get(), &FDeviceControl::sigSetMsg);
        control->writeDeviceArray(QByteArray::fromHex("0200"));
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated[0][0].toByteArray().toHex(), QByteArray("0200"));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(device().matrix().toHex(), QByteArray("82ffffffffff"));
        QCOMPARE(sent(), (QList<QByteArray>{commandReport("b082ffffffffff"), commandReport("b101"), commandReport("b100")}));
    }

    void writeDeviceArrayFailures_data()
    {
        QTest::addColumn<QByteArray>("array");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<int>("requests");
        const QByteArray ack = QByteArray::fromHex("01");
        QTest::newRow("read-back differs in the last byte")
            << QByteArray("0200") << QList<QByteArray>{ack, ack, QByteArray::fromHex("0182fffffffffe")} << 3;
        QTest::newRow("eight IDs are refused") << QByteArray("0001020304050001") << QList<QByteArray>{} << 0;
        QTest::newRow("no such slot") << QByteArray("0009") << QList<QByteArray>{} << 0;
    }
    void writeDeviceArrayFailures()
    {
        QFETCH(QByteArray, array);
        QFETCH(QList<QByteArray>, answers);
        device().queueAnswers(0, answers);
        QSignalSpy updated(control.get(), &FDeviceControl::sigArrayUpdate);
        QSignalSpy failed(control.get(), &FDeviceControl::sigSetMsg);
        control->writeDeviceArray(QByteArray::fromHex(array));
        QCOMPARE(updated.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0], (QList<QVariant>{false, QStringLiteral("Switch failed. Please click again with the mouse to try")}));
        QTEST(sent().size(), "requests");
    }

    // A failed send is still followed by the pause and the read-back, with
    // the read's log line, before the failure is reported.
    void writeDeviceArrayReadsBackAfterAFailedSend()
    {
        device().failNextWrites(0, 3);
        QList<int> pauses;
        clock->onPause = [&](int, int ms) { pauses << ms; };
        LogRecorder log;
        QSignalSpy updated(control.get(), &FDeviceControl::sigArrayUpdate);
        QSignalSpy failed(control.get(), &FDeviceControl::sigSetMsg);
        control->writeDeviceArray(QByteArray::fromHex("0200"));
        QCOMPARE(updated.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0], (QList<QVariant>{false, QStringLiteral("Switch failed. Please click again with the mouse to try")}));
        QCOMPARE(sent(), (QList<QByteArray>{commandReport("b101"), commandReport("b100")}));
        QCOMPARE(device().matrix().toHex(), QByteArray("8891ffffffff"));
        // Three send attempts (40 ms before each), the pause, the read's exchange.
        QCOMPARE(pauses.mid(0, 4), (QList<int>{40, 40, 40, 40}));
        QCOMPARE(pauses.mid(4, 2), (QList<int>{10, 40}));
        const QStringList lines = log.lines();
        const int sendFailed = lines.indexOf(QStringLiteral("写入矩阵信息失败"));
        const int readBack = lines.indexOf(QStringLiteral("设备矩阵信息: 88 91 ff ff ff ff"));
        QVERIFY2(sendFailed >= 0 && readBack > sendFailed, qPrintable(lines.join('\n')));
    }

    void addDeviceId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("matrix");
        QTest::newRow("new slot at the right end") << 1 << QByteArray("908affffffff"); // 0 2 1
        QTest::newRow("slot already in the array") << 2 << QByteArray("90ffffffffff"); // 0 2
    }
    void addDeviceId()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, matrix);
        device().setMatrix(QByteArray::fromHex("90ffffffffff")); // 0 2
        QSignalSpy result(control.get(), &FDeviceControl::sigRetUpdatArray);
        control->addDeviceId(id);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0], (QList<QVariant>{true, false, QStringLiteral("Updated successed")}));
        QCOMPARE(device().matrix().toHex(), matrix);
        QCOMPARE(sent().last(), commandReport("b0" + matrix));
    }

    void addDeviceIdRetriesOnlyTheWrite()
    {
        device().setMatrix(QByteArray::fromHex("90ffffffffff"));
        QSignalSpy result(control.get(), &FDeviceControl::sigRetUpdatArray);
        // start and poll of info and matrix succeed; the three write attempts fail
        clock->onPause = [this](int, int) {
            if (sent().size() == 4 && sent().last() == commandReport("b100"))
                device().failNextWrites(0, 3);
        };
        control->addDeviceId(1);
        clock->onPause = nullptr;
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0], (QList<QVariant>{false, true, QStringLiteral("Updating mouse data")}));
        device().clearRequests(0);
        control->addDeviceId(1, true);
        QCOMPARE(result[1], (QList<QVariant>{true, false, QStringLiteral("Updated successed")}));
        QCOMPARE(sent(), QList<QByteArray>{commandReport("b0908affffffff")});
    }

    void addDeviceIdReadFailure()
    {
        device().zeroNextAnswers(0, 3);
        QSignalSpy result(control.get(), &FDeviceControl::sigRetUpdatArray);
        control->addDeviceId(1);
        QCOMPARE(result[0], (QList<QVariant>{false, false, QStringLiteral("Updating mouse data")}));
        QVERIFY(!sent().contains(commandReport("b101")));
    }

    void deleteDeviceID_data()
    {
        QTest::addColumn<QByteArray>("usedSlots");
        QTest::addColumn<QByteArray>("matrix");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("middle of three") << QByteArray("000102") << QByteArray("8891ffffffff") << 1 << QByteArray("90ffffffffff");
        QTest::newRow("second-to-last leaves one ID") << QByteArray("0002") << QByteArray("90ffffffffff") << 2
                                                     << QByteArray("ffffffffffff");
    }
    void deleteDeviceID()
    {
        QFETCH(QByteArray, usedSlots);
        QFETCH(QByteArray, matrix);
        QFETCH(int, id);
        QFETCH(QByteArray, written);
        for (const char slot : QByteArray::fromHex(usedSlots))
            if (slot != 0)
                device().setSlot(slot, 0xA0000000u + quint32(slot));
        if (!usedSlots.contains("02"))
            device().setSlot(2, sim::DeviceSimulator::kEmptySlot);
        device().setMatrix(QByteArray::fromHex(matrix));
        QSignalSpy result(control.get(), &FDeviceControl::sigRetDeleteArray);
        control->deleteDeviceID(id);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0], (QList<QVariant>{true, false, QStringLiteral("Updated successed")}));
        QCOMPARE(device().slot(id), sim::DeviceSimulator::kEmptySlot);
        QCOMPARE(device().matrix().toHex(), written);
        QByteArray clear = QByteArray::fromHex("b03f00ffffffff");
        clear[2] = char(1 << id);
        QCOMPARE(sent(), (QList<QByteArray>{commandReport("ae01"), commandReport("ae00"), commandReport("b101"),
                                            commandReport("b100"), commandReport(clear.toHex()), commandReport("ae01"),
                                            commandReport("ae00"), commandReport("b0" + written)}));
    }

    void deleteDeviceIDFailures_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("onlySet");
        QTest::addColumn<QList<QVariant>>("result");
        QTest::newRow("no such slot") << 7 << false << QList<QVariant>{false, true, QStringLiteral("Updating mouse data")};
        QTest::newRow("retry of a slot still in use") << 2 << true << QList<QVariant>{true, false, QStringLiteral("Updated successed")};
    }
    void deleteDeviceIDFailures()
    {
        QFETCH(int, id);
        QFETCH(bool, onlySet);
        QSignalSpy result(control.get(), &FDeviceControl::sigRetDeleteArray);
        control->deleteDeviceID(id, onlySet);
        QCOMPARE(result.size(), 1);
        QTEST(result[0], "result");
        if (onlySet) // nothing read or recomputed before the clear
            QCOMPARE(sent().first(), commandReport("b03f04ffffffff"));
    }
};

QTEST_GUILESS_MAIN(FDeviceControlTest)
#include "fdevicecontroltest.moc"
