#include "app/device/tests/devicetestsupport.h"
#include "app/device/finterruputread.h"

#include <QTest>

// The reader's signals, recorded on the test's thread through queued
// connections: a QSignalSpy would record them on the reader's thread while
// the test reads it. After the reader ended, deliver() hands over the rest.
class ReaderSpy : public QObject
{
public:
    explicit ReaderSpy(FInterruputRead *reader)
    {
        connect(reader, &FInterruputRead::postMsg, this, [this](const QString &msg) { msgs.append(msg); },
                Qt::QueuedConnection);
        connect(reader, &FInterruputRead::sigData, this, [this](int x, int y) { data.append({x, y}); },
                Qt::QueuedConnection);
    }
    void deliver() { QCoreApplication::sendPostedEvents(this); }

    QStringList msgs;
    QList<QList<QVariant>> data;
};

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
        ReaderSpy spy(&reader);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(spy.msgs.size(), 1, 5000);
        QCOMPARE(spy.msgs[0], QStringLiteral("open device"));
        sim->switchToSlot(1, 10, 20);      // to another computer: nothing here
        sim->switchToSlot(0, 1300, 65535); // back, at (1300, 65535)
        QTRY_COMPARE_WITH_TIMEOUT(spy.data.size(), 1, 5000);
        QCOMPARE(spy.data[0], (QList<QVariant>{1300, 65535}));
        QCOMPARE(spy.msgs.size(), 2);
        QCOMPARE(spy.msgs[1], QString());
        reader.stop();
        QVERIFY(reader.wait(5000));
    }

    void endsAfterTheFourthReadFailure()
    {
        SimFixture sim;
        FInterruputRead reader;
        ReaderSpy spy(&reader);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(spy.msgs.size(), 1, 5000);
        sim->unplug(0);
        QVERIFY(reader.wait(5000));
        spy.deliver();
        QCOMPARE(spy.msgs.size(), 1 + 4);
        for (int i = 1; i < spy.msgs.size(); ++i)
            QCOMPARE(spy.msgs[i], QStringLiteral("[error] readfile"));
    }

    void openFailsAfterSixAttempts()
    {
        SimFixture sim(false);
        LogRecorder log;
        FInterruputRead reader;
        ReaderSpy spy(&reader);
        reader.start();
        QVERIFY(reader.wait(5000));
        spy.deliver();
        QVERIFY(log.lines().contains("interrputRead initDevice error"));
        QCOMPARE(spy.msgs.size(), 0);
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
        ReaderSpy spy(&reader);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(spy.msgs.size(), 1, 5000);
        QCOMPARE(spy.msgs[0], QStringLiteral("open device"));
    }

    // At exit the blocked read ends and the thread is joined, with no error
    // message from the ended read.
    void stopEndsTheBlockedRead()
    {
        SimFixture sim;
        auto reader = std::make_unique<FInterruputRead>();
        ReaderSpy spy(reader.get());
        reader->start();
        QTRY_COMPARE_WITH_TIMEOUT(spy.msgs.size(), 1, 5000);
        QVERIFY(reader->isRunning());
        reader.reset(); // destructor: stop and join
        spy.deliver();
        QCOMPARE(spy.msgs.size(), 1);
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
