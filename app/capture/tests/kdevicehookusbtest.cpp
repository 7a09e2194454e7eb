#include <QtTest>

#include "app/capture/tests/capturelog.h"
#include "app/capture/kdevicehookusb.h"
#include "app/capture/kdevicehookusbwork.h"
#include "app/common/kmsgmanager.h"
#include "driver/testsupport/testbytes.h"
#include "driver/core/vlusbioctl.h"
#include "platform/driverlink/driverlink_sim.h"

using platform::SimDriverLink;

namespace {

// A back end on the simulated driver, whose pauses are recorded, not slept.
struct Rig
{
    SimDriverLink sim;
    QList<int> sleeps;
    bool win7 = false;
    bool x86 = false;
    std::unique_ptr<KDeviceHookUSB> hook;

    Rig()
    {
        KDeviceHookUSB::Environment env;
        env.link = &sim;
        env.sleep = [this](int ms) { sleeps << ms; };
        env.isWin7 = [this] { return win7; };
        env.is32BitCpu = [this] { return x86; };
        hook = std::make_unique<KDeviceHookUSB>(env);
    }
};

const QString kHookError = QStringLiteral("[Error]: sendIOControlToDriver IOCTL_WT_HOOK");

} // namespace

class KDeviceHookUsbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CaptureLog::install(); }
    void init() { CaptureLog::clear(); }

    void capturedValueIsLoggedThenForwarded()
    {
        Rig rig;
        QSignalSpy keys(rig.hook.get(), &KHookBase::sigKeyDown);
        connect(rig.hook.get(), &KHookBase::sigKeyDown, this,
                [](ulong key) { CaptureLog::note(QStringLiteral("signal %1").arg(key)); });
        QVERIFY(rig.hook->start());
        QVERIFY(rig.sleeps.isEmpty());
        QCOMPARE(rig.sim.requests(), (QList<quint32>{IOCTL_WT_UNHOOK, IOCTL_RESET_RINGBUFFER, IOCTL_WT_HOOK}));
        QVERIFY(rig.hook->setButtonMask(0x08));
        QVERIFY(rig.hook->setMediaMask(0x20));
        QCOMPARE(rig.sim.buttonMask(), 0x08u);
        QCOMPARE(rig.sim.mediaMask(), 0x20u);

        // left (unbound) passes; back pressed while left is held is captured
        QCOMPARE(rig.sim.deliverReport(bytes({0x01, 1, 0, 0, 0, 0, 0})), bytes({0x01, 1, 0, 0, 0, 0, 0}));
        QCOMPARE(rig.sim.deliverReport(bytes({0x09, 1, 0, 0, 0, 0, 0})), bytes({0x01, 1, 0, 0, 0, 0, 0}));
        QCOMPARE(rig.sim.deliverReport(bytes({3, 0xE9, 0})), bytes({3, 0, 0}));
        QTRY_COMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0).at(0).value<ulong>(), 8ul);
        QCOMPARE(keys.at(1).at(0).value<ulong>(), 0x400000E9ul);

        const QStringList log = CaptureLog::take();
        const int logged = log.indexOf(QStringLiteral("[INFO] KDeviceHookUsbWork receive data: 8"));
        QVERIFY(logged >= 0);
        QVERIFY(logged < log.indexOf(QStringLiteral("signal 8")));
        QVERIFY(log.contains(QStringLiteral("[INFO] KDeviceHookUsbWork receive data: %1").arg(0x400000E9)));
        QVERIFY(log.contains(QStringLiteral("[INFO] ***** KDeviceHookUSB Start Hook: true")));
        QVERIFY(rig.hook->stop());
    }

    void driverAbsent_data()
    {
        QTest::addColumn<bool>("win7");
        QTest::addColumn<int>("repairOffers");
        QTest::newRow("Windows 7: repair offered") << true << 1;
        QTest::newRow("other systems: no offer") << false << 0;
    }
    void driverAbsent()
    {
        QFETCH(bool, win7);
        QFETCH(int, repairOffers);
        Rig rig;
        rig.win7 = win7;
        rig.sim.setDriverPresent(false);
        QSignalSpy repair(KMsgManager::instance(), &KMsgManager::sigWin7DriverFixDialog);
        QVERIFY(!rig.hook->start());
        QCOMPARE(rig.sleeps, QList<int>() << QVector<int>(30, 200).toList());
        QCOMPARE(repair.size(), repairOffers);
        QCOMPARE(CaptureLog::count(QStringLiteral("[Error]: CreateFile fail 2")), 1);
        QCOMPARE(CaptureLog::count(kHookError), 30);
        QCOMPARE(CaptureLog::count(QStringLiteral("[INFO] ***** KDeviceHookUSB Start Hook: false")), 1);
        QCOMPARE(rig.sim.openSemaphoreCount(), 0);
        QCOMPARE(rig.sim.openDeviceCount(), 0);
        QVERIFY(!rig.hook->isHooked());
        // masks cannot reach a driver that is not open
        QVERIFY(!rig.hook->setButtonMask(0x02));
    }

    void hookRefusedThenAccepted()
    {
        Rig rig;
        rig.sim.refuseHooks(3);
        QVERIFY(rig.hook->start());
        QCOMPARE(rig.sleeps, (QList<int>{200, 200, 200}));
        QCOMPARE(CaptureLog::count(kHookError), 3);
        QCOMPARE(rig.sim.openSemaphoreCount(), 1); // the refused ones were closed
        QVERIFY(rig.hook->start());                // already hooked: nothing new
        QCOMPARE(rig.sim.openDeviceCount(), 1);
        QVERIFY(rig.hook->stop());
    }

    void refusedForEverOpensNothingForGood()
    {
        Rig rig;
        rig.sim.refuseHooks(-1);
        QVERIFY(!rig.hook->start());
        QCOMPARE(CaptureLog::count(kHookError), 30);
        QCOMPARE(rig.sim.openDeviceCount(), 0);
        QCOMPARE(rig.sim.openSemaphoreCount(), 0);
    }

    void deviceName_data()
    {
        QTest::addColumn<bool>("win7");
        QTest::addColumn<bool>("x86");
        QTest::addColumn<QString>("name");
        QTest::newRow("32-bit Windows 7") << true << true << QStringLiteral("\\\\.\\vlkmdrvkc");
        QTest::newRow("64-bit Windows 7") << true << false << QStringLiteral("\\\\.\\vlusbdriver");
        QTest::newRow("32-bit other") << false << true << QStringLiteral("\\\\.\\vlusbdriver");
        QTest::newRow("other") << false << false << QStringLiteral("\\\\.\\vlusbdriver");
    }
    void deviceName()
    {
        QFETCH(bool, win7);
        QFETCH(bool, x86);
        QFETCH(QString, name);
        Rig rig;
        rig.win7 = win7;
        rig.x86 = x86;
        QCOMPARE(rig.hook->driverDeviceName(), name);
    }

    void stopRightAfterStartLeavesNothing()
    {
        // Repeated: stop() can come before the worker has begun waiting.
        Rig rig;
        for (int round = 0; round < 25; ++round) {
            CaptureLog::clear();
            QVERIFY(rig.hook->start());
            QVERIFY(rig.hook->stop());
            QVERIFY(!rig.hook->isHooked());
            QCOMPARE(rig.sim.openDeviceCount(), 0);
            QCOMPARE(rig.sim.openSemaphoreCount(), 0);
            QVERIFY(!rig.sim.hooked());
            QCOMPARE(rig.sim.buttonMask(), 0u);
            const QStringList log = CaptureLog::take();
            const int threadEnd = log.indexOf(QStringLiteral("[INFO] KDeviceHookUSB work thread finish !!!!!!!!!!"));
            QVERIFY(log.contains(QStringLiteral("[INFO] KDeviceHookUsbWork work thread exit!")));
            QVERIFY(threadEnd >= 0);
            QVERIFY(threadEnd < log.indexOf(QStringLiteral("[INFO] KDeviceHookUSB Stop Hook end")));
            QVERIFY(log.indexOf(QStringLiteral("[INFO] KDeviceHookUSB Stop Hook start")) < threadEnd);
        }
        const QList<quint32> requests = rig.sim.requests();
        QCOMPARE(requests.mid(requests.size() - 3),
                 (QList<quint32>{IOCTL_WT_SET_BUTTON_MASK, IOCTL_WT_SET_MEDIA_MASK, IOCTL_WT_UNHOOK}));
    }

    void restartUsesNewHandlesAndResetsTheRing()
    {
        Rig rig;
        QSignalSpy keys(rig.hook.get(), &KHookBase::sigKeyDown);
        QVERIFY(rig.hook->start());
        QVERIFY(rig.hook->setButtonMask(0x02));
        rig.sim.deliverReport(bytes({0x02, 0, 0, 0, 0, 0, 0}));
        rig.sim.deliverReport(bytes({0x00, 0, 0, 0, 0, 0, 0}));
        QTRY_COMPARE(keys.size(), 1);
        QVERIFY(rig.hook->stop());
        // the stop's wake-up read is logged but is not a capture of the driver
        QVERIFY(CaptureLog::take().contains(QStringLiteral("[INFO] KDeviceHookUsbWork work thread exit!")));
        QCoreApplication::processEvents();
        QCOMPARE(keys.size(), 1);
        keys.clear();

        const int before = rig.sim.requests().size();
        QVERIFY(rig.hook->start());
        QCOMPARE(rig.sim.requests().mid(before), (QList<quint32>{IOCTL_WT_UNHOOK, IOCTL_RESET_RINGBUFFER, IOCTL_WT_HOOK}));
        QCOMPARE(rig.sim.openSemaphoreCount(), 1);
        QCOMPARE(rig.sim.buttonMask(), 0u); // the stop cleared it
        QVERIFY(rig.hook->setButtonMask(0x10));
        QCOMPARE(rig.sim.deliverReport(bytes({0x10, 0, 0, 0, 0, 0, 0})).at(0), char(0));
        QTRY_COMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).value<ulong>(), 0x10ul);
        QVERIFY(rig.hook->stop());
    }

    void destructionWhileHookedStops()
    {
        Rig rig;
        QVERIFY(rig.hook->start());
        rig.hook.reset();
        const QStringList log = CaptureLog::take();
        QVERIFY(log.filter(QRegularExpression(QStringLiteral("^\\[INFO\\] ~KDeviceHookUSB 0x"))).size() == 1);
        QVERIFY(log.contains(QStringLiteral("[INFO] KDeviceHookUSB Stop Hook end")));
        QCOMPARE(rig.sim.openDeviceCount(), 0);
        QCOMPARE(rig.sim.openSemaphoreCount(), 0);
        QVERIFY(!rig.sim.hooked());
    }

    void workerWithoutHandlesDoesNotStart()
    {
        SimDriverLink sim;
        KDeviceHookUsbWork worker(&sim);
        worker.work(); // returns at once
        QCOMPARE(CaptureLog::take().filter(QRegularExpression(
                     QStringLiteral("^\\[Error\\] Start Hook Worker Fail, Not Init! 0x"))).size(), 1);
    }

    void failedReadIsLoggedAndTheWorkerGoesOn()
    {
        SimDriverLink sim;
        const platform::DriverHandle semaphore = sim.createSemaphore(0, 10);
        KDeviceHookUsbWork worker(&sim);
        QSignalSpy keys(&worker, &KDeviceHookUsbWork::sigKeyDown);
        worker.setSemaphore(semaphore);
        worker.setDevice(12345); // no such device: every read fails
        worker.arm();
        QThread thread;
        worker.moveToThread(&thread);
        connect(&thread, &QThread::started, &worker, &KDeviceHookUsbWork::work);
        thread.start();
        QVERIFY(sim.releaseSemaphore(semaphore, 2));
        QTRY_COMPARE(CaptureLog::count(QStringLiteral("[Error] DeviceIoControl IOCTL_WT_READ")), 2);
        QVERIFY(thread.isRunning()); // still waiting for the next value
        worker.stop();
        thread.quit();
        QVERIFY(thread.wait(5000));
        QCOMPARE(CaptureLog::count(QStringLiteral("[Error] DeviceIoControl IOCTL_WT_READ")), 3);
        QCOMPARE(CaptureLog::count(QStringLiteral("[INFO] KDeviceHookUsbWork work thread exit!")), 1);
        QVERIFY(keys.isEmpty());
    }

    void stopWhenNeverStarted()
    {
        Rig rig;
        QVERIFY(rig.hook->stop());
        QVERIFY(rig.sim.requests().isEmpty());
        QVERIFY(rig.sleeps.isEmpty());
    }
};

QTEST_GUILESS_MAIN(KDeviceHookUsbTest)
#include "kdevicehookusbtest.moc"
