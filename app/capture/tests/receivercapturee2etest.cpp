// End to end: the device simulator's receiver -> the capture service with the
// filter core -> the Linux driver link -> KDeviceHookUSB and its worker.
#include <QtTest>

#include <unistd.h>

#include <thread>

#include "app/capture/tests/capturelog.h"
#include "driver/linux/captureservice.h"
#include "sim/devicesimulator.h"
#include "app/capture/tests/hidreportpump.h"
#include "app/capture/kdevicehookusb.h"
#include "driver/testsupport/recordingsink.h"
#include "platform/hid/hid_sim.h"

namespace {

constexpr quint32 kRf = 0x11223344;

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

ReportLayout layoutOf(const QByteArray &descriptor)
{
    return ReportLayout::parse(reinterpret_cast<const uint8_t *>(descriptor.constData()), size_t(descriptor.size()));
}

int openDescriptorCount()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

// Simulated receiver and mouse, the capture service reading the receiver's
// mouse and consumer collections, and the back end on the Linux driver link.
struct World
{
    sim::DeviceSimulator simulator;
    std::unique_ptr<platform::SimHidBackend> hid;
    std::unique_ptr<HidReportPump> mouseInterface;  // MI_00
    std::unique_ptr<HidReportPump> secondInterface; // MI_01: consumer, system, command, interrupt
    QTemporaryDir dir;
    std::unique_ptr<CaptureService> service;
    RecordingSink *system = nullptr;
    std::thread serviceThread;
    std::unique_ptr<platform::DriverLink> link;
    QList<int> sleeps;
    std::unique_ptr<KDeviceHookUSB> hook;

    explicit World(bool withService = true)
    {
        simulator.addReceiver(kRf);
        simulator.setSlot(0, kRf);
        hid = std::make_unique<platform::SimHidBackend>(&simulator);
        if (withService) {
            // Each interface is read as one stream with the layout of its
            // report descriptor, as the service reads /dev/hidrawN.
            const QStringList paths = simulator.receiverPaths(0);
            auto open = [&](sim::DeviceSimulator::Collection c) {
                return hid->open(paths.value(c), platform::HidAccess::Read);
            };
            mouseInterface = std::make_unique<HidReportPump>(
                std::vector<platform::HidHandle>{open(sim::DeviceSimulator::MouseCollection)});
            secondInterface = std::make_unique<HidReportPump>(std::vector<platform::HidHandle>{
                open(sim::DeviceSimulator::ConsumerCollection), open(sim::DeviceSimulator::SystemCollection),
                open(sim::DeviceSimulator::InterruptCollection)});
            service = std::make_unique<CaptureService>(::getuid());
            auto mouseSource = mouseInterface->takeSource("MI_00");
            mouseSource->setLayout(layoutOf(sim::DeviceSimulator::receiverDescriptor(0)));
            service->addSource(std::move(mouseSource));
            auto secondSource = secondInterface->takeSource("MI_01");
            secondSource->setLayout(layoutOf(sim::DeviceSimulator::receiverDescriptor(1)));
            service->addSource(std::move(secondSource));
            auto sink = std::make_unique<RecordingSink>();
            system = sink.get();
            service->setSystemSink(std::move(sink));
            std::string error;
            const QString socket = dir.filePath(QStringLiteral("vlusbdriver-%1.sock").arg(::getuid()));
            if (!service->listen(socket.toStdString(), &error))
                qFatal("%s", error.c_str());
            serviceThread = std::thread([this] { service->run(); });
        }
        link = platform::createLinuxDriverLink(dir.path());
        KDeviceHookUSB::Environment env;
        env.link = link.get();
        env.sleep = [this](int ms) { sleeps << ms; };
        env.isWin7 = [] { return false; };
        env.is32BitCpu = [] { return false; };
        hook = std::make_unique<KDeviceHookUSB>(env);
    }
    ~World()
    {
        hook.reset();
        link.reset();
        if (service) {
            service->stop();
            serviceThread.join();
        }
        mouseInterface.reset();
        secondInterface.reset();
    }
};

ulong keyAt(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<ulong>();
}

} // namespace

class ReceiverCaptureE2ETest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CaptureLog::install(); }
    void init() { CaptureLog::clear(); }

    void boundInputReachesTheClientNotTheSystem()
    {
        World w;
        QSignalSpy keys(w.hook.get(), &KHookBase::sigKeyDown);
        QVERIFY(w.hook->start());
        QVERIFY(w.service->hooked());
        QVERIFY(w.hook->setButtonMask(0x08 | 0x20 | 0x80)); // back, wheel up, horizontal negative
        QVERIFY(w.hook->setMediaMask(0x1));                 // play/pause

        w.simulator.setButtons(0x08);
        w.simulator.setButtons(0x00);
        w.simulator.wheel(1);
        w.simulator.hwheel(-1);
        QTRY_COMPARE(keys.size(), 3);
        QCOMPARE(keyAt(keys, 0), 8ul);
        QCOMPARE(keyAt(keys, 1), 0x101ul);
        QCOMPARE(keyAt(keys, 2), 0x2FFul);
        QCOMPARE(w.system->waitFor(4), (QList<QByteArray>{hex("00000000000000"), hex("00000000000000"),
                                                          hex("00000000000000"), hex("00000000000000")}));

        w.system->clear();
        w.simulator.consumerKey(0xCD);
        w.simulator.consumerKey(0);
        QTRY_COMPARE(keys.size(), 5);
        QCOMPARE(keyAt(keys, 3), 0x400000CDul);
        QCOMPARE(keyAt(keys, 4), 0x40000000ul);
        QCOMPARE(w.system->waitFor(2), (QList<QByteArray>{hex("030000"), hex("030000")}));

        QVERIFY(CaptureLog::take().contains(QStringLiteral("[INFO] KDeviceHookUsbWork receive data: 8")));
        QVERIFY(w.hook->stop());
    }

    void unboundInputPassesUntouched()
    {
        World w;
        QSignalSpy keys(w.hook.get(), &KHookBase::sigKeyDown);
        QVERIFY(w.hook->start());
        QVERIFY(w.hook->setButtonMask(0x08));
        QVERIFY(w.hook->setMediaMask(0x1));
        w.simulator.setButtons(0x02);   // right: unbound
        w.simulator.setButtons(0x00);
        w.simulator.wheel(-2);          // wheel down: unbound
        w.simulator.consumerKey(0xE9);  // volume up: unbound
        w.simulator.consumerKey(0);
        w.simulator.setButtons(0x08);   // back: bound, comes last
        QTRY_COMPARE(keys.size(), 1);
        QCOMPARE(keyAt(keys, 0), 8ul);  // nothing before it was captured
        // The two collections are read side by side; within each the order holds.
        QList<QByteArray> mouse, consumer;
        for (const QByteArray &r : w.system->waitFor(6))
            (r.size() == 3 ? consumer : mouse) << r;
        QCOMPARE(mouse, (QList<QByteArray>{hex("02000000000000"), hex("00000000000000"), hex("0000000000fe00"),
                                           hex("00000000000000")}));
        QCOMPARE(consumer, (QList<QByteArray>{hex("03e900"), hex("030000")}));
        QVERIFY(w.hook->stop());
    }

    void otherReportsOfTheInterfaceAreNeverFiltered()
    {
        // Report 9 of the interrupt channel is as long as a mouse report and
        // starts with 0x09, which would read as left + back.
        World w;
        w.simulator.setSlot(1, 0x55667788);
        QSignalSpy keys(w.hook.get(), &KHookBase::sigKeyDown);
        QVERIFY(w.hook->start());
        QVERIFY(w.hook->setButtonMask(0x1FF));
        QVERIFY(w.hook->setMediaMask(0xFFFF));
        w.simulator.switchToSlot(1);
        w.simulator.switchToSlot(0, 0x0A, 0x0B); // the mouse comes back: report 9 here
        w.simulator.systemKey(0x82);
        w.simulator.systemKey(0);
        w.simulator.setButtons(0x10);            // a bound press, last
        QTRY_COMPARE(keys.size(), 1);
        QCOMPARE(keyAt(keys, 0), 0x10ul);
        const QList<QByteArray> seen = w.system->waitFor(4);
        QVERIFY(seen.contains(hex("090a000b00000000")));
        QVERIFY(seen.contains(hex("0482")));
        QVERIFY(seen.contains(hex("0400")));
        QVERIFY(w.hook->stop());
    }

    void everythingPassesWhileUnhooked()
    {
        World w;
        QSignalSpy keys(w.hook.get(), &KHookBase::sigKeyDown);
        QVERIFY(w.hook->start());
        QVERIFY(w.hook->setButtonMask(0x1FF));
        QVERIFY(w.hook->setMediaMask(0xFFFF));
        QVERIFY(w.hook->stop());
        QVERIFY(!w.service->hooked());
        QCoreApplication::processEvents();
        QVERIFY(keys.isEmpty()); // the stop's own wake-up read is no capture

        w.simulator.setButtons(0x1F);
        w.simulator.wheel(1);
        w.simulator.consumerKey(0xCD);
        QList<QByteArray> mouse, consumer;
        for (const QByteArray &r : w.system->waitFor(3))
            (r.size() == 3 ? consumer : mouse) << r;
        QCOMPARE(mouse, (QList<QByteArray>{hex("1f000000000000"), hex("1f000000000100")}));
        QCOMPARE(consumer, QList<QByteArray>{hex("03cd00")});
        QTest::qWait(50);
        QVERIFY(keys.isEmpty());
    }

    void stopRightAfterStartLeavesNothingBehind()
    {
        World w;
        const int before = openDescriptorCount();
        for (int round = 0; round < 10; ++round) {
            CaptureLog::clear();
            QVERIFY(w.hook->start());
            QVERIFY(w.hook->stop());
            // the service closes its end of the connection when it sees ours go
            QTRY_COMPARE(openDescriptorCount(), before);
            QVERIFY(!w.service->hooked());
            const QStringList log = CaptureLog::take();
            QVERIFY(log.contains(QStringLiteral("[INFO] KDeviceHookUSB work thread finish !!!!!!!!!!")));
            QVERIFY(log.indexOf(QStringLiteral("[INFO] KDeviceHookUSB work thread finish !!!!!!!!!!")) <
                    log.indexOf(QStringLiteral("[INFO] KDeviceHookUSB Stop Hook end")));
        }
        // and it still captures after all that
        QSignalSpy keys(w.hook.get(), &KHookBase::sigKeyDown);
        QVERIFY(w.hook->start());
        QVERIFY(w.hook->setButtonMask(0x04));
        w.simulator.setButtons(0x04);
        QTRY_COMPARE(keys.size(), 1);
        QCOMPARE(keyAt(keys, 0), 4ul);
        QVERIFY(w.hook->stop());
    }

    void startWithoutServiceFailsAfterThirtyAttempts()
    {
        World w(false);
        const int before = openDescriptorCount();
        QVERIFY(!w.hook->start());
        QCOMPARE(w.sleeps, QList<int>() << QVector<int>(30, 200).toList());
        QCOMPARE(CaptureLog::count(QStringLiteral("[Error]: sendIOControlToDriver IOCTL_WT_HOOK")), 30);
        QCOMPARE(CaptureLog::count(QStringLiteral("[Error]: CreateFile fail 2")), 1);
        QCOMPARE(CaptureLog::count(QStringLiteral("[INFO] ***** KDeviceHookUSB Start Hook: false")), 1);
        QCOMPARE(openDescriptorCount(), before);
    }
};

QTEST_GUILESS_MAIN(ReceiverCaptureE2ETest)
#include "receivercapturee2etest.moc"
