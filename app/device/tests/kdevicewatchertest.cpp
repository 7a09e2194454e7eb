#include "app/device/tests/devicetestsupport.h"
#include "app/device/kdevicewatcher.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// HID hardware whose arrivals and removals the test announces itself.
class BroadcastHid : public platform::HidModel
{
public:
    void enumerate(const platform::HidBackend::Visitor &) override {}
    platform::HidHandle open(const QString &, platform::HidAccess, int *) override { return {}; }
    void broadcast(bool arrived, const QString &path) { Q_EMIT hidChanged(arrived, path); }
};

using Map = QVariantMap;

Map connection(int usb, int bleMs, int bleKb)
{
    return {{"usb", usb}, {"ble", bleMs + bleKb}, {"bleMs", bleMs}, {"bleKb", bleKb}};
}

} // namespace

class KDeviceWatcherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
    void cleanup() { resetSimulatedHardware(); }

    void forwarding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("receiver interface 0") << "hidraw:/dev/hidraw3#VID_2F1C&PID_2030&MI_00" << true;
        QTest::newRow("receiver interface 1") << "hidraw:/dev/hidraw4#VID_2F1C&PID_2030&MI_01&Col03" << false;
        QTest::newRow("lower-case path") << "\\\\?\\hid#vid_2f1c&pid_2030&mi_00#7&1" << false;
        QTest::newRow("other product of the vendor") << "hidraw:/dev/hidraw3#VID_2F1C&PID_2031&MI_00" << false;
        QTest::newRow("other vendor, interface 0") << "hidraw:/dev/hidraw3#VID_046D&PID_2030&MI_00" << false;
        QTest::newRow("Bluetooth LE of the family")
            << "hidraw:/dev/hidraw5#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412&Col01" << true;
        QTest::newRow("classic Bluetooth of the family")
            << "hidraw:/dev/hidraw6#{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&00021c2f_PID&8618" << true;
        QTest::newRow("other Bluetooth mouse")
            << "hidraw:/dev/hidraw7#{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&0002046d_PID&b010" << false;
    }
    void forwarding()
    {
        QFETCH(QString, path);
        QFETCH(bool, forwarded);
        BroadcastHid hid;
        platform::simulatedHid().setModel(&hid);
        KDeviceWatcher watcher;
        watcher.startWatch();
        watcher.startWatch(); // a second call changes nothing
        QSignalSpy spy(&watcher, &KDeviceWatcher::sigDeviceChange);
        hid.broadcast(true, path);
        hid.broadcast(false, path);
        QCOMPARE(spy.size(), forwarded ? 2 : 0);
        if (forwarded) {
            QCOMPARE(spy[0], (QList<QVariant>{true, path}));
            QCOMPARE(spy[1], (QList<QVariant>{false, path}));
        }
        watcher.stopWatch();
        hid.broadcast(true, path);
        QCOMPARE(spy.size(), forwarded ? 2 : 0);
    }

    void nothingIsForwardedBeforeStartWatch()
    {
        SimFixture sim;
        KDeviceWatcher watcher;
        QSignalSpy spy(&watcher, &KDeviceWatcher::sigDeviceChange);
        sim->unplug(0);
        QCOMPARE(spy.size(), 0);
    }

    void emptyMapBeforeAnyCheck()
    {
        SimFixture sim;
        LogRecorder log;
        KDeviceWatcher watcher;
        QVERIFY(log.lines().contains("[INFO] KDeviceWatcher"));
        QCOMPARE(watcher.getDeviceConnect(false), Map());
        QCOMPARE(watcher.getDeviceConnect(), connection(1, 0, 0));
        QCOMPARE(watcher.getDeviceConnect(false), connection(1, 0, 0));
    }

    // The simulator's receivers and Bluetooth devices come and go; the map and
    // the change signal follow.
    void plugAndUnplugWithTheSimulator()
    {
        SimFixture sim;
        KDeviceWatcher watcher;
        watcher.startWatch();
        QSignalSpy spy(&watcher, &KDeviceWatcher::sigDeviceChange);
        LogRecorder log;

        QCOMPARE(watcher.getDeviceConnect(), connection(1, 0, 0));
        // A second receiver of the same product: still one "usb".
        const int second = sim->addReceiver(0x55667788);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0], (QList<QVariant>{true, sim->receiverPaths(second).first()}));
        QCOMPARE(watcher.getDeviceConnect(), connection(1, 0, 0));
        QVERIFY(log.lines().contains("[INFO] KRawInput Device number: 4"));

        sim->unplug(0);
        sim->unplug(second);
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy[2], (QList<QVariant>{false, sim->receiverPaths(second).first()}));
        QCOMPARE(watcher.getDeviceConnect(), connection(0, 0, 0));

        // Bluetooth: an LE mouse with keys counts as mouse and keyboard; a
        // classic keyboard of the family; a mouse of another maker not at all.
        const int combo = sim->addBluetoothDevice(sim::DeviceSimulator::BluetoothKind::MouseAndKeyboard, 0x000e, 0x3412, true);
        sim->addBluetoothDevice(sim::DeviceSimulator::BluetoothKind::Keyboard, 0x1c2f, 0x8618, false);
        sim->addBluetoothDevice(sim::DeviceSimulator::BluetoothKind::Mouse, 0x046d, 0xb010, false);
        QCOMPARE(spy.size(), 5);
        QCOMPARE(spy[3], (QList<QVariant>{true, sim->bluetoothPath(combo)}));
        QCOMPARE(watcher.getDeviceConnect(), connection(0, 1, 2));
        sim->setBluetoothPresent(combo, false);
        QCOMPARE(spy.size(), 6);
        QCOMPARE(spy[5], (QList<QVariant>{false, sim->bluetoothPath(combo)}));
        QCOMPARE(watcher.getDeviceConnect(), connection(0, 0, 1));
    }

    void unreadableInputListLeavesBluetoothAtZero()
    {
        SimFixture sim;
        sim->addBluetoothDevice(sim::DeviceSimulator::BluetoothKind::Mouse, 0x000e, 0x3412, true);
        platform::simulatedInputDevices().setUnreadable(true);
        KDeviceWatcher watcher;
        QCOMPARE(watcher.getDeviceConnect(), connection(1, 0, 0));
    }

    void sharedInstance()
    {
        QCOMPARE(KDeviceWatcher::instance(), KDeviceWatcher::instance());
    }
};

QTEST_MAIN(KDeviceWatcherTest)
#include "kdevicewatchertest.moc"
