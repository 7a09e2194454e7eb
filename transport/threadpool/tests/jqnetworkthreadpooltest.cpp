#include <QtTest>

#include <QMutex>
#include <QThread>

#include <atomic>

#include "transport/threadpool/jqnetworkthreadpool.h"


class JQNetworkThreadPoolTest : public QObject
{
    Q_OBJECT

private slots:
    void rotaryIndex_data();
    void rotaryIndex();
    void explicitIndexRunsInThatThread();
    void invalidIndexIsRefused();
    void closuresPostedDuringBatchRunNextInOrder();
    void waitRunEachVisitsEveryThread();
    void destructionEndsEveryThread();
    void destructionFromOwnThreadDoesNotHang();
};

void JQNetworkThreadPoolTest::rotaryIndex_data()
{
    QTest::addColumn<int>("threadCount");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QVector<int>>("expected");

    QTest::newRow("four threads, five calls") << 4 << 5 << QVector<int>{0, 1, 2, 3, 0};
    QTest::newRow("one thread") << 1 << 3 << QVector<int>{0, 0, 0};
    QTest::newRow("zero threads raised to one") << 0 << 2 << QVector<int>{0, 0};
}

void JQNetworkThreadPoolTest::rotaryIndex()
{
    QFETCH(int, threadCount);
    QFETCH(int, calls);
    QFETCH(QVector<int>, expected);

    if (threadCount < 1) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("raised to 1"));
    }
    JQNetworkThreadPool pool(threadCount);
    QVector<int> used;
    std::atomic<int> ran{0};
    for (int i = 0; i < calls; ++i) {
        used << pool.run([&ran]() { ++ran; });
    }
    QCOMPARE(used, expected);
    QTRY_COMPARE_WITH_TIMEOUT(ran.load(), calls, 5000);
}

void JQNetworkThreadPoolTest::explicitIndexRunsInThatThread()
{
    JQNetworkThreadPool pool(3);
    QVector<QThread *> threads(3, nullptr);
    for (int index = 0; index < 3; ++index) {
        QCOMPARE(pool.waitRun([&threads, index]() { threads[index] = QThread::currentThread(); }, index), index);
    }
    QVERIFY(threads[0] && threads[1] && threads[2]);
    QVERIFY(threads[0] != threads[1] && threads[1] != threads[2] && threads[0] != threads[2]);
    for (const auto thread : threads) {
        QVERIFY(thread != QThread::currentThread());
    }
    // The same index always lands on the same thread.
    QThread *again = nullptr;
    pool.waitRun([&again]() { again = QThread::currentThread(); }, 1);
    QCOMPARE(again, threads[1]);
}

void JQNetworkThreadPoolTest::invalidIndexIsRefused()
{
    JQNetworkThreadPool pool(2);
    bool ran = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no thread with index 2"));
    QCOMPARE(pool.run([&ran]() { ran = true; }, 2), -1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no thread with index -5"));
    QCOMPARE(pool.waitRun([&ran]() { ran = true; }, -5), -1);
    pool.waitRunEach([]() {});
    QVERIFY(!ran);
}

void JQNetworkThreadPoolTest::closuresPostedDuringBatchRunNextInOrder()
{
    JQNetworkThreadPool pool(1);
    QMutex mutex;
    QStringList order;
    auto record = [&](const QString &entry) {
        QMutexLocker locker(&mutex);
        order << entry;
    };

    // Hold the thread in a first batch so that "a" and "b" are surely taken
    // together as the second batch.
    QSemaphore gate;
    QSemaphore done;
    pool.run([&gate]() { gate.acquire(); }, 0);
    pool.run([&]() {
        record("a");
        // Posted while this batch runs: must wait for the next batch, after "b".
        pool.run([&]() { record("c"); }, 0);
        pool.run([&]() { record("d"); done.release(); }, 0);
    }, 0);
    pool.run([&]() { record("b"); }, 0);
    gate.release();
    QVERIFY(done.tryAcquire(1, 5000));
    QCOMPARE(order, (QStringList{"a", "b", "c", "d"}));
}

void JQNetworkThreadPoolTest::waitRunEachVisitsEveryThread()
{
    JQNetworkThreadPool pool(4);
    QMutex mutex;
    QSet<QThread *> seen;
    pool.waitRunEach([&]() {
        QMutexLocker locker(&mutex);
        seen << QThread::currentThread();
    });
    QCOMPARE(seen.size(), 4);

    std::atomic<int> count{0};
    pool.runEach([&count]() { ++count; });
    QTRY_COMPARE_WITH_TIMEOUT(count.load(), 4, 5000);
}

void JQNetworkThreadPoolTest::destructionEndsEveryThread()
{
    // QThread::finished is emitted by each thread as it ends, before a join
    // of it returns.
    std::atomic<int> finishedThreads{0};
    {
        JQNetworkThreadPool pool(3);
        pool.waitRunEach([&finishedThreads]() {
            QObject::connect(QThread::currentThread(), &QThread::finished, [&finishedThreads]() { ++finishedThreads; });
        });
        QCOMPARE(finishedThreads.load(), 0);
    }
    // The destructor has stopped every event loop and joined every thread.
    QCOMPARE(finishedThreads.load(), 3);
}

void JQNetworkThreadPoolTest::destructionFromOwnThreadDoesNotHang()
{
    std::atomic<int> finishedThreads{0};
    QSharedPointer<JQNetworkThreadPool> pool(new JQNetworkThreadPool(2));
    pool->waitRunEach([&finishedThreads]() {
        QObject::connect(QThread::currentThread(), &QThread::finished, [&finishedThreads]() { ++finishedThreads; });
    });
    // The last reference goes away inside thread 1.
    auto holder = new QSharedPointer<JQNetworkThreadPool>(pool);
    pool.reset();
    (*holder)->run([holder]() { delete holder; }, 1);
    QTRY_COMPARE_WITH_TIMEOUT(finishedThreads.load(), 2, 5000);
}

QTEST_GUILESS_MAIN(JQNetworkThreadPoolTest)
#include "jqnetworkthreadpooltest.moc"
