// The Bluetooth worker's pairing of swallowed presses with raw-input
// confirmations: confirmed presses become captured values, unconfirmed ones
// are replayed once the confirmation window has passed, and stop ends the
// thread whatever it waits for.
#include "app/capture/kdevicehookblework.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class KDeviceHookBleWorkTest : public QObject
{
    Q_OBJECT

    struct Running
    {
        QMutex lock;
        QVector<ulong> replayed;
        QVector<qint64> replayedAtMs;
        QElapsedTimer clock;
        QThread thread;
        std::unique_ptr<KDeviceHookBleWork> worker;

        Running()
        {
            clock.start();
            worker = std::make_unique<KDeviceHookBleWork>([this](ulong v) {
                QMutexLocker l(&lock);
                replayed << v;
                replayedAtMs << clock.elapsed();
            });
            worker->moveToThread(&thread);
            QObject::connect(&thread, &QThread::started, worker.get(), &KDeviceHookBleWork::work);
            worker->arm();
            thread.start();
        }
        ~Running()
        {
            worker->stop();
            thread.quit();
            thread.wait();
        }
        QVector<ulong> replays()
        {
            QMutexLocker l(&lock);
            return replayed;
        }
    };

private slots:
    void pairsAndReplays_data()
    {
        QTest::addColumn<QVector<ulong>>("hook");
        QTest::addColumn<QVector<ulong>>("raw");
        QTest::addColumn<QVector<ulong>>("captured");
        QTest::addColumn<QVector<ulong>>("replayed");
        QTest::newRow("confirmed press") << QVector<ulong>{2} << QVector<ulong>{2} << QVector<ulong>{2} << QVector<ulong>{};
        QTest::newRow("unconfirmed press is replayed") << QVector<ulong>{8} << QVector<ulong>{} << QVector<ulong>{}
                                                       << QVector<ulong>{8};
        QTest::newRow("confirmation of another button") << QVector<ulong>{2} << QVector<ulong>{4} << QVector<ulong>{}
                                                        << QVector<ulong>{2};
        QTest::newRow("two presses, one confirmed") << QVector<ulong>{2, 16} << QVector<ulong>{16}
                                                    << QVector<ulong>{16} << QVector<ulong>{2};
        QTest::newRow("raw event alone runs nothing") << QVector<ulong>{} << QVector<ulong>{2} << QVector<ulong>{}
                                                      << QVector<ulong>{};
    }

    void pairsAndReplays()
    {
        QFETCH(QVector<ulong>, hook);
        QFETCH(QVector<ulong>, raw);
        QFETCH(QVector<ulong>, captured);
        QFETCH(QVector<ulong>, replayed);
        Running r;
        QSignalSpy keys(r.worker.get(), &KDeviceHookBleWork::sigKeyDown);
        for (ulong v : hook)
            r.worker->addHookEvent(v);
        for (ulong v : raw)
            r.worker->addRawEvent(v);
        // Past the window and one pause: everything is settled by then.
        QTest::qWait(int(KDeviceHookBleWork::kConfirmWindowMs + 3 * KDeviceHookBleWork::kPassPauseMs));
        QTRY_COMPARE(r.replays(), replayed);
        QVector<ulong> got;
        for (const QList<QVariant> &k : keys)
            got << k.at(0).value<ulong>();
        QCOMPARE(got, captured);
    }

    void replayWaitsForTheConfirmationWindow()
    {
        Running r;
        const qint64 added = r.clock.elapsed();
        r.worker->addHookEvent(2);
        QTRY_COMPARE(r.replays().size(), 1);
        QMutexLocker l(&r.lock);
        QVERIFY2(r.replayedAtMs.first() - added >= KDeviceHookBleWork::kConfirmWindowMs,
                 qPrintable(QString::number(r.replayedAtMs.first() - added)));
    }

    // The system never saw a swallowed press: the worker may replay it
    // late, but never drops it.
    void noSwallowedPressIsDropped_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("when");
        QTest::newRow("more presses than the list holds") << KDeviceHookBleWork::kMaxEvents + 40 << "running";
        QTest::newRow("stopped while presses wait") << 3 << "stopping";
        QTest::newRow("added after the worker stopped") << 2 << "stopped";
    }

    void noSwallowedPressIsDropped()
    {
        QFETCH(int, presses);
        QFETCH(QString, when);
        Running r;
        if (when == QLatin1String("stopped"))
            r.worker->stop();
        for (int i = 0; i < presses; ++i)
            r.worker->addHookEvent(2);
        if (when == QLatin1String("stopping"))
            r.worker->stop();
        QTRY_COMPARE_WITH_TIMEOUT(r.replays().size(), presses, 3000);
        QTest::qWait(int(KDeviceHookBleWork::kConfirmWindowMs + KDeviceHookBleWork::kPassPauseMs));
        QCOMPARE(r.replays().size(), presses);
    }

    // A press settled by its device whose raw event came first takes that
    // raw event away: it confirms no other press.
    void rawEventOfASettledPressConfirmsNothing()
    {
        Running r;
        QSignalSpy keys(r.worker.get(), &KDeviceHookBleWork::sigKeyDown);
        r.worker->addRawEvent(2);
        QVERIFY(r.worker->takeRawEvent(2));
        QVERIFY(!r.worker->takeRawEvent(2));
        r.worker->addHookEvent(2);
        QTRY_COMPARE(r.replays(), QVector<ulong>{2});
        QCOMPARE(keys.count(), 0);
    }

    void stopEndsAWaitingOrBusyWorker()
    {
        for (bool busy : {false, true}) {
            Running r;
            if (busy)
                r.worker->addHookEvent(2);
            QElapsedTimer t;
            t.start();
            r.worker->stop();
            r.thread.quit();
            QVERIFY(r.thread.wait(2000));
            QVERIFY(t.elapsed() < 1000);
            // A stopped worker keeps nothing more: a press comes back at once.
            r.worker->addHookEvent(4);
            QCOMPARE(r.replays().count(4), 1);
        }
    }
};

QTEST_GUILESS_MAIN(KDeviceHookBleWorkTest)
#include "kdevicehookbleworktest.moc"
