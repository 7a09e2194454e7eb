#include "app/device/tests/devicetestsupport.h"
#include "app/device/mcpairmutithread.h"
#include "app/device/mcpairmutithreadwork.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using Result = QList<QVariant>;

class MCPairMutiThreadTest : public QObject
{
    Q_OBJECT

    FakeClock *clock = nullptr;

    static Result result(bool status, const char *msg) { return {status, QString::fromUtf8(msg)}; }

    // Waits for the one result of a run and for the pairing thread to stop.
    static bool finishes(MCPairMutiThread &pair, QSignalSpy &spy, int results = 1)
    {
        if (!QTest::qWaitFor([&] { return spy.size() >= results; }, 10000))
            return false;
        return QTest::qWaitFor([&] { return pair.pairThread()->isFinished(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
    void init() { clock = FakeClock::install(); }
    void cleanup()
    {
        KDeviceClock::setInstance(nullptr);
        resetSimulatedHardware();
    }

    void pairsIntoTheChosenSlot_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("type 1, slot 3") << 1 << 3 << QByteArray("a0810103ffffffffffffffff");
        QTest::newRow("type 2, slot 5") << 2 << 5 << QByteArray("a0810205ffffffffffffffff");
    }
    void pairsIntoTheChosenSlot()
    {
        QFETCH(int, type);
        QFETCH(int, slot);
        QFETCH(QByteArray, start);
        SimFixture sim;
        sim->setPairAfterPolls(0, 2);
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        pair.startPair(type, slot, 7);
        QVERIFY(finishes(pair, spy));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0], result(true, "Matched successfully"));
        QCOMPARE(sim->slot(slot), kTestRf);
        const QList<QByteArray> sent = sim->requests(0);
        QCOMPARE(sent.first(), commandReport(start));
        QCOMPARE(sent.size(), 1 + 2 + 1);
        QVERIFY(!pair.pairWorker()->isRunning());
    }

    void defaultsAreTypeOneSlotZero()
    {
        SimFixture sim;
        sim->setPairAfterPolls(0, 1);
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        pair.startPair();
        QVERIFY(finishes(pair, spy));
        QCOMPARE(sim->requests(0).first(), commandReport("a0810100ffffffffffffffff"));
    }

    void timesOutAfterFiftyPolls()
    {
        SimFixture sim;
        sim->setPairAfterPolls(0, -1);
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        pair.startPair();
        QVERIFY(finishes(pair, spy));
        QCOMPARE(spy[0], result(false, "Failed to match"));
        QCOMPARE(sim->requests(0).size(), 1 + 50 + 1);
        // start (50 + 50), 50 polls (300 + 50), end (50 + 50): simulated, not waited.
        QCOMPARE(clock->total(), 100 + 50 * 350 + 100);
    }

    void failsAfterTheThirdReadError()
    {
        SimFixture sim;
        sim->setPairAfterPolls(0, -1);
        // Pauses 1 and 2 belong to the start; from the first poll on reads fail.
        clock->onPause = [&sim](int n, int) {
            if (n == 3)
                sim->failNextReads(0, 3);
        };
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        pair.startPair();
        QVERIFY(finishes(pair, spy));
        QCOMPARE(spy[0], result(false, "Failed to match"));
        QCOMPARE(sim->requests(0).size(), 1 + 3 + 1);
    }

    void noReceiverIsReportedAtOnce()
    {
        SimFixture sim(false);
        sim->addReceiver(kTestRf, 0x2031); // another product of the vendor
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        pair.startPair();
        QVERIFY(finishes(pair, spy));
        QCOMPARE(spy[0], result(false, "Not detected equipment"));
        QVERIFY(sim->requests(0).isEmpty());
        QCOMPARE(clock->total(), 0);
    }

    void secondStartDuringARunChangesNothing()
    {
        SimFixture sim;
        sim->setPairAfterPolls(0, -1);
        // The run waits at its fifth pause (inside the poll) until released.
        QSemaphore reached;
        QSemaphore gate;
        clock->onPause = [&](int n, int) {
            if (n == 5) {
                reached.release();
                gate.acquire();
            }
        };
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        pair.startPair(1, 0);
        QVERIFY(reached.tryAcquire(1, 10000));
        pair.startPair(2, 4);
        gate.release();
        QVERIFY(finishes(pair, spy));
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0], result(false, "Failed to match"));
        const QList<QByteArray> sent = sim->requests(0);
        QCOMPARE(sent.count(commandReport("a0810100ffffffffffffffff")), 1);
        QCOMPARE(sent.size(), 52);
    }

    void aRunAfterAFinishedOneUsesTheSameThread()
    {
        SimFixture sim;
        sim->setPairAfterPolls(0, -1);
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        LogRecorder log;
        pair.startPair();
        QVERIFY(finishes(pair, spy));
        QThread *first = pair.pairThread();
        sim->setPairAfterPolls(0, 1);
        sim->clearRequests(0);
        pair.startPair(1, 2);
        QVERIFY(finishes(pair, spy, 2));
        QCOMPARE(pair.pairThread(), first);
        QCOMPARE(spy[1], result(true, "Matched successfully"));
        QCOMPARE(sim->requests(0).first(), commandReport("a0810102ffffffffffffffff"));
        // Each run opens the command channel afresh.
        QCOMPARE(log.count("+USBDevice"), 2);
    }

    // A run that ends without a result from the pairing channel still ends:
    // a failure text, the running state left, the thread stopped, and the
    // next start works.
    void runWithoutAResultStillEnds_data()
    {
        QTest::addColumn<bool>("channelOpens");
        QTest::addColumn<QString>("message");
        QTest::newRow("start not acknowledged") << true << "Failed to match";
        QTest::newRow("command channel does not open") << false << "Failed to init";
    }
    void runWithoutAResultStillEnds()
    {
        QFETCH(bool, channelOpens);
        QFETCH(QString, message);
        SimFixture sim;
        sim->setPairAfterPolls(0, 1);
        if (channelOpens) {
            sim->failNextReads(0, 3);
        } else {
            ListedHid *hid = installListed(); // lists the receiver, opens nothing
            hid->collections = {collection("listed", 0x0E, 0xFF00)};
        }
        MCPairMutiThread pair;
        QSignalSpy spy(&pair, &MCPairMutiThread::sigPairResult);
        LogRecorder log;
        pair.startPair();
        QVERIFY(finishes(pair, spy));
        QCOMPARE(spy[0], (Result{false, message}));
        QVERIFY(log.lines().contains("Error: mMouse->entryPair()"));
        QVERIFY(!pair.pairWorker()->isRunning());

        sim->attachToPlatform();
        pair.startPair();
        QVERIFY(finishes(pair, spy, 2));
        QCOMPARE(spy[1], result(true, "Matched successfully"));
    }
};

QTEST_GUILESS_MAIN(MCPairMutiThreadTest)
#include "mcpairmutithreadtest.moc"
