// The Linux input-device list on a fake sysfs tree.
#include "platform/inputdevices/inputdevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// <root>/sys/devices/<inputDir> with id/ and capabilities/, and the link
// class/input/eventN -> <inputDir>/eventN whose device -> <inputDir>.
void addEvent(const QString &root, int n, const QString &inputDir, const char *bus, const char *vendor,
              const char *product, const char *ev, const char *rel, const char *key)
{
    const QString input = root + "/sys/devices/" + inputDir;
    writeFile(input + "/id/bustype", bus);
    writeFile(input + "/id/vendor", vendor);
    writeFile(input + "/id/product", product);
    writeFile(input + "/capabilities/ev", ev);
    writeFile(input + "/capabilities/rel", rel);
    writeFile(input + "/capabilities/key", key);
    const QString event = input + QStringLiteral("/event%1").arg(n);
    QDir().mkpath(event);
    QFile::link(input, event + "/device");
    QDir().mkpath(root + "/sys/class/input");
    QFile::link(event, root + QStringLiteral("/sys/class/input/event%1").arg(n));
}

} // namespace

class InputDevicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linuxList()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString usb = "pci0000:00/usb1/1-2";
        writeFile(root + "/sys/devices/" + usb + "/bNumInterfaces", " 2\n");
        writeFile(root + "/sys/devices/" + usb + "/1-2:1.0/bInterfaceNumber", "00\n");
        // Receiver mouse interface: EV_SYN|EV_KEY|EV_REL|EV_MSC, REL_X|REL_Y|REL_WHEEL.
        addEvent(root, 3, usb + "/1-2:1.0/0003:2F1C:2030.0001/input/input5", "0003", "2f1c", "2030", "17", "103",
                 "1f0000 0 0 0 0");
        // BLE keyboard of the family: EV_KEY|EV_MSC|EV_LED|EV_REP, keys 1..31 set.
        addEvent(root, 7, "virtual/misc/uhid/0005:000E:3412.0002/input/input9", "0005", "000e", "3412", "120013", "0",
                 "fffffffffffffffe");
        // Classic Bluetooth mouse of the family.
        addEvent(root, 8, "pci0000:00/usb1/1-4/bluetooth/hci0/hci0:256/0005:1C2F:8618.0003/input/input10", "0005",
                 "1c2f", "8618", "17", "3", "70000 0 0 0 0");
        // Power button: keys, but none of the first block.
        addEvent(root, 0, "LNXSYSTM:00/LNXPWRBN:00/input/input0", "0019", "0000", "0001", "3", "0",
                 "10000000000000 0");

        auto backend = platform::createLinuxInputDevices(root + "/sys", "/dev/input");
        QVector<platform::RawInputDevice> list;
        QVERIFY(backend->list(&list));
        QStringList got;
        for (const platform::RawInputDevice &d : list)
            got << QStringLiteral("%1 %2").arg(int(d.type)).arg(d.name);
        QCOMPARE(got, (QStringList{
                          "2 evdev:/dev/input/event0#VID_0000&PID_0001",
                          "0 evdev:/dev/input/event3#VID_2F1C&PID_2030&MI_00",
                          "1 evdev:/dev/input/event7#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412",
                          "0 evdev:/dev/input/event8#{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&00021c2f_PID&8618",
                      }));
    }

    void missingListFails()
    {
        auto backend = platform::createLinuxInputDevices("/nonexistent-sysfs");
        QVector<platform::RawInputDevice> list;
        QVERIFY(!backend->list(&list));
    }
};

QTEST_GUILESS_MAIN(InputDevicesTest)
#include "inputdevicestest.moc"
