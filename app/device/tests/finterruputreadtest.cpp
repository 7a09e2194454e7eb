#include "app/device/tests/devicetestsupport.h"
#include "app/device/finterruputread.h"

#include <QSignalSpy>
#include <QTest>

class FInterruputReadTest : public QObject
{
    Q_OBJECT
    FakeClock *clock = nullptr;

private Q_SLOTS:
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
    void init() { clock = FakeClock::install(); }
    void cleanup() { KDeviceClock::setInstance(nullptr); }

    void arrivalReachesSigDataWithItsPosition()
    {
        SimFixture sim;
        sim->setSlot(1, 0x55667788);
        FInterruputRead reader;
        reader.setProductId(0x2030);
        QSignalSpy msgs(&reader, &FInterruputRead::postMsg);
        QSignalSpy data(&reader, &FInterruputRead::sigData);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.size(), 1, 5000);
        QCOMPARE(msgs[0][0].toString(), QStringLiteral("open device"));
        sim->switchToSlot(1, 10, 20);      // to another computer: nothing here
        sim->switchToSlot(0, 1300, 65535); // back, at (1300, 65535)
        QTRY_COMPARE_WITH_TIMEOUT(data.size(), 1, 5000);
        QCOMPARE(data[0], (QList<QVariant>{1300, 65535}));
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(msgs[1][0].toString(), QString());
        reader.stop();
        QVERIFY(reader.wait(5000));
    }

    void endsAfterTheFourthReadFailure()
    {
        SimFixture sim;
        FInterruputRead reader;
        QSignalSpy msgs(&reader, &FInterruputRead::postMsg);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.size(), 1, 5000);
        sim->unplug(0);
        QVERIFY(reader.wait(5000));
        QCOMPARE(msgs.size(), 1 + 4);
        for (int i = 1; i < msgs.size(); ++i)
            QCOMPARE(msgs[i][0].toString(), QStringLiteral("[error] readfile"));
    }

    void openFailsAfterSixAttempts()
    {
        SimFixture sim(false);
        LogRecorder log;
        FInterruputRead reader;
        QSignalSpy msgs(&reader, &FInterruputRead::postMsg);
        reader.start();
        QVERIFY(reader.wait(5000));
        QVERIFY(log.lines().contains("interrputRead initDevice error"));
        QCOMPARE(msgs.size(), 0);
        QCOMPARE(clock->total(), 5 * 1000);
    }

    void opensOnTheSixthAttempt()
    {
        SimFixture sim;
        sim->unplug(0);
        clock->onPause = [&sim](int n, int) {
            if (n == 5)
                sim->plug(0);
        };
        FInterruputRead reader;
        QSignalSpy msgs(&reader, &FInterruputRead::postMsg);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.size(), 1, 5000);
        QCOMPARE(msgs[0][0].toString(), QStringLiteral("open device"));
    }

    // At exit the blocked read ends and the thread is joined, with no error
    // message from the ended read.
    void stopEndsTheBlockedRead()
    {
        SimFixture sim;
        auto reader = std::make_unique<FInterruputRead>();
        QSignalSpy msgs(reader.get(), &FInterruputRead::postMsg);
        reader->start();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.size(), 1, 5000);
        QVERIFY(reader->isRunning());
        reader.reset(); // destructor: stop and join
        QCOMPARE(msgs.size(), 1);
    }

    void stopBeforeTheChannelOpens()
    {
        SimFixture sim;
        FInterruputRead reader;
        reader.start();
        reader.stop();
        QVERIFY(reader.wait(5000));
    }
};

QTEST_GUILESS_MAIN(FInterruputReadTest)
#include "finterruputreadtest.moc"
