#include "app/device/tests/devicetestsupport.h"
#include "app/device/kusbdevice.h"
#include "app/device/mousecommunitiynewdevice.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QString kPaired = QStringLiteral("对码成功");
}

class MouseCommunitiyNewDeviceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimFixture> sim;
    std::unique_ptr<MouseCommunitiyNewDevice> mouse;
    FakeClock *clock = nullptr;

    QList<QByteArray> sent() const { return sim->sim->requests(0); }

private Q_SLOTS:
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
    void init()
    {
        clock = FakeClock::install();
        sim = std::make_unique<SimFixture>();
        mouse = std::make_unique<MouseCommunitiyNewDevice>();
        mouse->device = new KHID::KUSBDevice;
        QVERIFY(mouse->device->initDevice(0x2F1C, 0x2030, 0x0E, 0xFF00, 0));
        mouse->hasDevice = true;
    }
    void cleanup()
    {
        mouse.reset();
        sim.reset();
        KDeviceClock::setInstance(nullptr);
    }

    void constructorDefaults()
    {
        MouseCommunitiyNewDevice fresh;
        QVERIFY(!fresh.hasDevice);
        QVERIFY(!fresh.device);
        QCOMPARE(fresh.pairType, 1);
    }

    void startPairingRequest_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("type 1, slot 3") << 1 << 3 << QByteArray("a0810103ffffffffffffffff");
        QTest::newRow("type 2 is mode 2") << 2 << 0 << QByteArray("a0810200ffffffffffffffff");
        QTest::newRow("any other type is mode 2, low byte of the ID") << 7 << 0x105 << QByteArray("a0810205ffffffffffffffff");
    }
    void startPairingRequest()
    {
        QFETCH(int, type);
        QFETCH(int, deviceId);
        QFETCH(QByteArray, payload);
        mouse->pairType = type;
        mouse->pairDeviceId = deviceId;
        mouse->pairDeviceType = 9; // kept, never sent
        QVERIFY(mouse->startPairing());
        QCOMPARE(sent(), QList<QByteArray>{commandReport(payload)});
        QCOMPARE(clock->total(), 100);
    }

    void acknowledgedExchangesRetry_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("failedReads");
        QTest::addColumn<bool>("result");
        for (const char *name : {"start", "end"}) {
            const QByteArray p = QByteArray(name) == "start" ? "a0810100ffffffffffffffff" : "a184";
            QTest::addRow("%s, first attempt", name) << name << p << 0 << true;
            QTest::addRow("%s, third attempt", name) << name << p << 2 << true;
            QTest::addRow("%s, three failures", name) << name << p << 3 << false;
        }
    }
    void acknowledgedExchangesRetry()
    {
        QFETCH(QString, exchange);
        QFETCH(QByteArray, payload);
        QFETCH(int, failedReads);
        QFETCH(bool, result);
        sim->sim->failNextReads(0, failedReads);
        LogRecorder log;
        const bool ok = exchange == "start" ? mouse->startPairing() : mouse->endPairing();
        QCOMPARE(ok, result);
        const int attempts = qMin(failedReads + 1, 3);
        QCOMPARE(sent(), QList<QByteArray>() << QVector<QByteArray>(attempts, commandReport(payload)).toList());
        QCOMPARE(log.count("read error"), failedReads);
        QCOMPARE(clock->total(), 100 * attempts);
    }

    void failedWriteUsesUpTheAttempt()
    {
        sim->sim->failNextWrites(0, 3);
        LogRecorder log;
        QVERIFY(!mouse->endPairing());
        QCOMPARE(log.count("send errot 0"), 3);
        QCOMPARE(sim->sim->answerCount(0), 0);
    }

    void pollUntilPaired()
    {
        sim->sim->setPairAfterPolls(0, 4);
        QVERIFY(mouse->startPairing());
        sim->sim->clearRequests(0);
        LogRecorder log;
        QVERIFY(mouse->pollPairing());
        QCOMPARE(sent(), QVector<QByteArray>(4, commandReport("a101")).toList());
        QCOMPARE(log.lines(), QStringList{kPaired});
    }

    // A waiting answer (01 00) is not an error: the poll runs all 50 times.
    void pollTimesOutAfterFiftyPolls()
    {
        sim->sim->setPairAfterPolls(0, -1);
        QVERIFY(mouse->startPairing());
        sim->sim->clearRequests(0);
        const qint64 before = clock->total();
        LogRecorder log;
        QVERIFY(!mouse->pollPairing());
        QCOMPARE(sent().size(), 50);
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(clock->total() - before, 50 * 350);
    }

    void pollEndsAtTheThirdError_data()
    {
        QTest::addColumn<int>("failedWrites");
        QTest::addColumn<int>("failedReads");
        QTest::addColumn<int>("polls");
        QTest::addColumn<bool>("result");
        QTest::newRow("three read errors") << 0 << 3 << 3 << false;
        QTest::newRow("two write errors, then a read error") << 2 << 1 << 3 << false;
        QTest::newRow("two read errors, then paired") << 0 << 2 << 3 << true;
    }
    void pollEndsAtTheThirdError()
    {
        QFETCH(int, failedWrites);
        QFETCH(int, failedReads);
        QFETCH(int, polls);
        QFETCH(bool, result);
        sim->sim->setPairAfterPolls(0, 1);
        QVERIFY(mouse->startPairing());
        sim->sim->clearRequests(0);
        sim->sim->failNextWrites(0, failedWrites);
        sim->sim->failNextReads(0, failedReads);
        QCOMPARE(mouse->pollPairing(), result);
        // Failed writes never reach the receiver.
        QCOMPARE(sim->sim->answerCount(0), polls - failedWrites);
    }

    void pollAcceptsOnlyStatusOneWithModeOneOrTwo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("paired");
        QTest::newRow("01 01") << QByteArray::fromHex("0101") << true;
        QTest::newRow("01 02") << QByteArray::fromHex("0102") << true;
        QTest::newRow("01 03") << QByteArray::fromHex("0103") << false;
        QTest::newRow("00 01") << QByteArray::fromHex("0001") << false;
        QTest::newRow("ba 01") << QByteArray::fromHex("ba01") << false;
    }
    void pollAcceptsOnlyStatusOneWithModeOneOrTwo()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, paired);
        sim->sim->setPairAfterPolls(0, -1);
        sim->sim->queueAnswers(0, {answer});
        QCOMPARE(mouse->pollPairing(), paired);
        QCOMPARE(sent().size(), paired ? 1 : 50);
    }

    void readStatusByte()
    {
        sim->sim->setStatusByte(0, 0x42);
        QCOMPARE(mouse->readStatusByte(), quint8(0x42));
        QCOMPARE(sent(), QList<QByteArray>{commandReport("a7000000")});
        // An answer whose status is not 01 uses up the attempt.
        sim->sim->clearRequests(0);
        sim->sim->queueAnswers(0, {QByteArray::fromHex("0042"), QByteArray::fromHex("0042"), QByteArray::fromHex("0042")});
        QCOMPARE(mouse->readStatusByte(), quint8(0));
        QCOMPARE(sent().size(), 3);
    }

    void entryPair_data()
    {
        QTest::addColumn<int>("pairAfter");
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("polls");
        QTest::newRow("paired") << 2 << true << "Matched successfully" << 2;
        QTest::newRow("not paired in time") << -1 << false << "Failed to match" << 50;
    }
    void entryPair()
    {
        QFETCH(int, pairAfter);
        QFETCH(int, polls);
        mouse->pairDeviceId = 2;
        sim->sim->setPairAfterPolls(0, pairAfter);
        QSignalSpy spy(mouse.get(), &MouseCommunity::sigPairResult);
        QCOMPARE(mouse->entryPair(), pairAfter > 0);
        QCOMPARE(spy.size(), 1);
        QTEST(spy[0][0].toBool(), "status");
        QTEST(spy[0][1].toString(), "message");
        const QList<QByteArray> s = sent();
        QCOMPARE(s.size(), 1 + polls + 1);
        QCOMPARE(s.first(), commandReport("a0810102ffffffffffffffff"));
        QCOMPARE(s.last(), commandReport("a184"));
        QCOMPARE(sim->sim->slot(2), pairAfter > 0 ? kTestRf : sim::DeviceSimulator::kEmptySlot);
    }

    void entryPairWithoutDevice()
    {
        mouse->hasDevice = false;
        QSignalSpy spy(mouse.get(), &MouseCommunity::sigPairResult);
        LogRecorder log;
        QVERIFY(!mouse->entryPair());
        QCOMPARE(log.lines(), QStringList{"Device未初始化"});
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0], (QList<QVariant>{false, QStringLiteral("Failed to init")}));
        QVERIFY(sent().isEmpty());
    }

    void entryPairWhoseStartIsNotAcknowledged()
    {
        sim->sim->failNextReads(0, 3);
        QSignalSpy spy(mouse.get(), &MouseCommunity::sigPairResult);
        QVERIFY(!mouse->entryPair());
        QCOMPARE(spy.size(), 0);
        QCOMPARE(sent().size(), 3); // three start attempts, no poll, no end
    }
};

QTEST_GUILESS_MAIN(MouseCommunitiyNewDeviceTest)
#include "mousecommunitiynewdevicetest.moc"
