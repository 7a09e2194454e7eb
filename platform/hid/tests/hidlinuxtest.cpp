// The Linux backend on a fake sysfs tree built from real report descriptors.
#include "platform/hid/hid.h"
#include "platform/hid/tests/hidfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::HidCollection;
using platform::HidDescribeFailure;

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

struct Node
{
    QString hidDir;     // relative to <root>/sys/devices
    QByteArray uevent;
    QByteArray descriptor;
};

// Lays out <root>/sys/devices/<hidDir>/{uevent,report_descriptor,hidraw/hidrawN}
// and the links class/hidraw/hidrawN -> that node, hidrawN/device -> hidDir.
void addNode(const QString &root, int number, const Node &n)
{
    const QString hid = root + QStringLiteral("/sys/devices/") + n.hidDir;
    const QString node = QStringLiteral("hidraw%1").arg(number);
    writeFile(hid + QStringLiteral("/uevent"), n.uevent);
    if (!n.descriptor.isNull())
        writeFile(hid + QStringLiteral("/report_descriptor"), n.descriptor);
    QDir().mkpath(hid + QStringLiteral("/hidraw/") + node);
    QFile::link(hid, hid + QStringLiteral("/hidraw/") + node + QStringLiteral("/device"));
    QDir().mkpath(root + QStringLiteral("/sys/class/hidraw"));
    QFile::link(hid + QStringLiteral("/hidraw/") + node, root + QStringLiteral("/sys/class/hidraw/") + node);
}

} // namespace

class HidLinuxTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString root;
    QString dev;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        root = dir.path();
        dev = root + QStringLiteral("/dev");
        QDir().mkpath(dev);
        const QString usb = QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2");
        writeFile(root + "/sys/devices/" + usb + "/bNumInterfaces", " 3\n");
        writeFile(root + "/sys/devices/" + usb + "/bcdDevice", "1203\n");
        writeFile(root + "/sys/devices/" + usb + "/product", "USB Receiver\n");
        writeFile(root + "/sys/devices/" + usb + "/1-2:1.2/bInterfaceNumber", "02\n");
        writeFile(root + "/sys/devices/" + usb + "/1-2:1.1/bInterfaceNumber", "01\n");
        // Receiver: vendor interface 2 (two collections), mouse interface 1 (three).
        addNode(root, 1,
                {usb + "/1-2:1.2/0003:046D:C547.0002",
                 "HID_ID=0003:0000046D:0000C547\nHID_NAME=USB Receiver\nHID_PHYS=usb-0000:00:14.0-2/input2\n",
                 fixture("receiver-vendor-collections.rdesc")});
        addNode(root, 0,
                {usb + "/1-2:1.1/0003:046D:C547.0001",
                 "HID_ID=0003:0000046D:0000C547\nHID_NAME=USB Receiver\nHID_PHYS=usb-0000:00:14.0-2/input1\n",
                 fixture("receiver-mouse-consumer-system.rdesc")});
        // A mouse with a single interface: no MI_ token.
        const QString plainMouse = QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-3");
        writeFile(root + "/sys/devices/" + plainMouse + "/bNumInterfaces", " 1\n");
        writeFile(root + "/sys/devices/" + plainMouse + "/1-3:1.0/bInterfaceNumber", "00\n");
        addNode(root, 2,
                {plainMouse + "/1-3:1.0/0003:046D:C08F.0003",
                 "HID_ID=0003:0000046D:0000C08F\nHID_NAME=USB Gaming Mouse\n",
                 fixture("usb-mouse-wheel-pan.rdesc")});
        // Bluetooth LE through BlueZ's uhid device, and classic Bluetooth.
        addNode(root, 10,
                {"virtual/misc/uhid/0005:046D:B034.0004",
                 "HID_ID=0005:0000046D:0000B034\nHID_NAME=BLE Mouse\n", fixture("bt-mouse-vendor-page.rdesc")});
        addNode(root, 4,
                {"pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/bluetooth/hci0/hci0:256/0005:046D:B010.0005",
                 "HID_ID=0005:0000046D:0000B010\nHID_NAME=Bluetooth Mouse\n", fixture("bt-mouse-keyboard-vendor.rdesc")});
        // Broken nodes: unreadable attributes, rejected descriptor.
        addNode(root, 5, {"virtual/misc/uhid/0003:0000:0000.0006", "HID_NAME=nothing\n", QByteArray::fromHex("05")});
        addNode(root, 6,
                {"virtual/misc/uhid/0003:1234:5678.0007", "HID_ID=0003:00001234:00005678\n", QByteArray::fromHex("c0")});
    }

    void enumeration()
    {
        auto backend = platform::createLinuxHid(root + "/sys", dev);
        QStringList got;
        QStringList failures;
        backend->enumerate([&](const HidCollection &c, HidDescribeFailure f) {
            if (f != HidDescribeFailure::None) {
                failures << QStringLiteral("%1 %2").arg(c.path).arg(int(f));
                return true;
            }
            got << QStringLiteral("%1 %2:%3 v%4 %5/%6 in%7 out%8 \"%9\"")
                       .arg(QString(c.path).replace(dev, QString()))
                       .arg(c.vendorId, 4, 16, QLatin1Char('0'))
                       .arg(c.productId, 4, 16, QLatin1Char('0'))
                       .arg(c.versionNumber, 0, 16)
                       .arg(c.caps.UsagePage, 0, 16)
                       .arg(c.caps.Usage, 0, 16)
                       .arg(c.caps.InputReportByteLength)
                       .arg(c.caps.OutputReportByteLength)
                       .arg(c.productString);
            return true;
        });
        const QString le = "{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02046d_PID&b034";
        const QString classic = "{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&0002046d_PID&b010";
        const QStringList expected{
            "hidraw:/hidraw0#VID_046D&PID_C547&MI_01&Col01 046d:c547 v1203 1/2 in9 out0 \"USB Receiver\"",
            "hidraw:/hidraw0#VID_046D&PID_C547&MI_01&Col02 046d:c547 v1203 c/1 in5 out0 \"USB Receiver\"",
            "hidraw:/hidraw0#VID_046D&PID_C547&MI_01&Col03 046d:c547 v1203 1/80 in2 out0 \"USB Receiver\"",
            "hidraw:/hidraw1#VID_046D&PID_C547&MI_02&Col01 046d:c547 v1203 ff00/1 in7 out7 \"USB Receiver\"",
            "hidraw:/hidraw1#VID_046D&PID_C547&MI_02&Col02 046d:c547 v1203 ff00/2 in20 out20 \"USB Receiver\"",
            "hidraw:/hidraw2#VID_046D&PID_C08F 046d:c08f v0 1/2 in9 out0 \"USB Gaming Mouse\"",
            "hidraw:/hidraw4#" + classic + "&Col01 046d:b010 v0 1/2 in7 out0 \"Bluetooth Mouse\"",
            "hidraw:/hidraw4#" + classic + "&Col02 046d:b010 v0 c/1 in2 out0 \"Bluetooth Mouse\"",
            "hidraw:/hidraw4#" + classic + "&Col03 046d:b010 v0 ff00/1 in7 out7 \"Bluetooth Mouse\"",
            "hidraw:/hidraw4#" + classic + "&Col04 046d:b010 v0 ff00/2 in20 out20 \"Bluetooth Mouse\"",
            "hidraw:/hidraw4#" + classic + "&Col05 046d:b010 v0 1/6 in9 out2 \"Bluetooth Mouse\"",
            "hidraw:/hidraw4#" + classic + "&Col06 046d:b010 v0 c/1 in2 out0 \"Bluetooth Mouse\"",
            "hidraw:/hidraw10#" + le + "&Col01 046d:b034 v0 1/2 in8 out0 \"BLE Mouse\"",
            "hidraw:/hidraw10#" + le + "&Col02 046d:b034 v0 ff43/202 in20 out20 \"BLE Mouse\"",
        };
        QCOMPARE(got, expected);
        QCOMPARE(failures, (QStringList{QStringLiteral("hidraw:%1/hidraw5# %2").arg(dev).arg(int(HidDescribeFailure::Attributes)),
                                        QStringLiteral("hidraw:%1/hidraw6# %2").arg(dev).arg(int(HidDescribeFailure::Descriptor))}));
    }

    void walkEndsWhenTheVisitorSaysSo()
    {
        auto backend = platform::createLinuxHid(root + "/sys", dev);
        int calls = 0;
        backend->enumerate([&](const HidCollection &, HidDescribeFailure) { return ++calls < 2; });
        QCOMPARE(calls, 2);
    }

    void openMissingNodeFails()
    {
        auto backend = platform::createLinuxHid(root + "/sys", dev);
        int error = 0;
        QVERIFY(!backend->open(QStringLiteral("hidraw:%1/hidraw0#VID_046D&PID_C547&MI_01&Col01").arg(dev),
                               platform::HidAccess::Read, &error));
        QCOMPARE(error, ENOENT);
        QVERIFY(!backend->open(QStringLiteral("sim:receiver0#VID_2F1C"), platform::HidAccess::Read));
    }

    // A FIFO stands for the hidraw node: a report written is read back; a
    // blocked read ends on cancelRead, and so does every later read.
    void readAndCancel()
    {
        const QString node = dev + QStringLiteral("/hidraw2");
        QCOMPARE(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
        const int writer = ::open(QFile::encodeName(node).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        auto backend = platform::createLinuxHid(root + "/sys", dev);
        auto d = backend->open(QStringLiteral("hidraw:%1#VID_046D&PID_C08F").arg(node), platform::HidAccess::Read);
        QVERIFY(d);
        const quint8 report[8] = {0x08, 0, 1, 0, 2, 0, 0xFF, 0};
        QCOMPARE(::write(writer, report, sizeof report), ssize_t(sizeof report));
        quint8 buf[128];
        QCOMPARE(d->read(buf, sizeof buf), 8);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 8), QByteArray(reinterpret_cast<const char *>(report), 8));
        int result = 0;
        std::thread reader([&] { result = d->read(buf, sizeof buf); });
        QThread::msleep(20);
        d->cancelRead();
        reader.join();
        QCOMPARE(result, -1);
        QCOMPARE(::write(writer, report, sizeof report), ssize_t(sizeof report));
        QCOMPARE(d->read(buf, sizeof buf), -1);
        // A regular file refuses the report ioctls.
        QVERIFY(!d->getInputReport(buf, 9));
        ::close(writer);
    }
};

QTEST_GUILESS_MAIN(HidLinuxTest)
#include "hidlinuxtest.moc"
