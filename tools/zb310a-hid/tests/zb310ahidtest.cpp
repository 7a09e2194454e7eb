// zb310a-hid as a user runs it: against a fake sysfs/dev tree, a report
// descriptor file, and a simulator served by zb310a-sim.
#include "sim/devicesimulator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

struct Run
{
    int code = -1;
    QString output; // standard output only
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 20000)
{
    QProcess p;
    p.start(program, arguments);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.output = QStringLiteral("(timed out)");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

Run hid(const QStringList &arguments, int timeoutMs = 20000)
{
    return run(QStringLiteral(ZB310A_HID_TOOL), arguments, timeoutMs);
}

QString simCommand(const QString &name, const QString &command)
{
    return run(QStringLiteral(ZB310A_SIM_TOOL), QStringList{QStringLiteral("--name"), name} + command.split(' ')).output;
}

QList<QJsonObject> jsonLines(const QByteArray &text)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

} // namespace

class ZB310AHidTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_simName;
    QProcess m_sim;

    // A receiver laid out as sysfs shows it: interfaces 0 and 1 of one USB
    // device, each a hidraw node with the receiver's real descriptors.
    void buildTree(const QString &root)
    {
        const QString usb = root + QStringLiteral("/sys/devices/pci0000:00/usb1/1-2");
        writeFile(usb + QStringLiteral("/bNumInterfaces"), " 2\n");
        writeFile(usb + QStringLiteral("/bcdDevice"), "0100\n");
        writeFile(usb + QStringLiteral("/product"), "USB Receiver\n");
        for (int i = 0; i < 2; ++i) {
            const QString intf = usb + QStringLiteral("/1-2:1.%1").arg(i);
            writeFile(intf + QStringLiteral("/bInterfaceNumber"), QByteArray("0") + QByteArray::number(i) + "\n");
            const QString node = intf + QStringLiteral("/0003:2F1C:2030.000%1").arg(i + 1);
            writeFile(node + QStringLiteral("/uevent"),
                      "HID_ID=0003:00002F1C:00002030\nHID_NAME=USB Receiver\nHID_PHYS=usb-0000:00:14.0-2/input"
                          + QByteArray::number(i) + "\n");
            writeFile(node + QStringLiteral("/report_descriptor"), sim::DeviceSimulator::receiverDescriptor(i));
            const QString name = QStringLiteral("hidraw%1").arg(i);
            QDir().mkpath(node + QStringLiteral("/hidraw/") + name);
            QFile::link(node, node + QStringLiteral("/hidraw/") + name + QStringLiteral("/device"));
            QDir().mkpath(root + QStringLiteral("/sys/class/hidraw"));
            QFile::link(node + QStringLiteral("/hidraw/") + name, root + QStringLiteral("/sys/class/hidraw/") + name);
        }
        QDir().mkpath(root + QStringLiteral("/dev/input"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Two receivers: the mouse on slot 0 (receiver 0) and slot 1 (receiver 1).
        m_simName = QStringLiteral("zb310a-hidtest-%1").arg(::getpid());
        m_sim.setProcessChannelMode(QProcess::MergedChannels);
        m_sim.start(QStringLiteral(ZB310A_SIM_TOOL), {QStringLiteral("serve"), QStringLiteral("--name"), m_simName,
                                                      QStringLiteral("--rf"), QStringLiteral("0x11223344"),
                                                      QStringLiteral("--rf"), QStringLiteral("0x55667788")});
        QVERIFY(m_sim.waitForStarted());
        QByteArray banner;
        QTRY_VERIFY_WITH_TIMEOUT((banner += m_sim.readAll()).contains("HID devices on"), 10000);
    }

    void cleanupTestCase()
    {
        m_sim.write("quit\n");
        if (!m_sim.waitForFinished(5000))
            m_sim.kill();
    }

    void fakeTree()
    {
        const QString root = m_dir.filePath(QStringLiteral("tree"));
        buildTree(root);
        const QStringList where{QStringLiteral("--sys"), root + QStringLiteral("/sys"), QStringLiteral("--dev"),
                                root + QStringLiteral("/dev")};
        const Run list = hid(where + QStringList{QStringLiteral("list")});
        QCOMPARE(list.code, 0);
        const QString dev = root + QStringLiteral("/dev");
        QVERIFY2(list.output.contains(QStringLiteral("DevicePath:  hidraw:%1/hidraw0#VID_2F1C&PID_2030&MI_00\n").arg(dev)),
                 qPrintable(list.output));
        QVERIFY2(list.output.contains(QStringLiteral("DevicePath:  hidraw:%1/hidraw1#VID_2F1C&PID_2030&MI_01&Col03\n")
                                          .arg(dev)),
                 qPrintable(list.output));
        QVERIFY(list.output.contains(QStringLiteral("UsagePage: 0xff00\n")));
        QVERIFY(list.output.endsWith(QStringLiteral("5 collection(s)\n")));

        // The device watcher counts the receiver of the tree, not this machine's.
        const Run watch = hid(where + QStringList{QStringLiteral("watch"), QStringLiteral("--seconds"), QStringLiteral("1")});
        QCOMPARE(watch.code, 0);
        const QList<QJsonObject> lines = jsonLines(watch.output.toUtf8());
        QVERIFY2(!lines.isEmpty(), qPrintable(watch.output));
        QCOMPARE(lines.first(), (QJsonObject{{"event", "connections"}, {"usb", 1}, {"ble", 0}, {"bleMs", 0}, {"bleKb", 0}}));
    }

    void describe_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("expected");
        QFile fixture(QStringLiteral(HID_TEST_DATA "/usb-mouse-wheel-pan.rdesc"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QTest::newRow("hex text with comments")
            << fixture.readAll() << 0
            << QStringList{"67 bytes, 1 top-level collection(s), no report IDs", "Usage: 0x2\nUsagePage: 0x1\n",
                           "InputReportByteLength 9\n", "input report IDs: 0x00\n"};
        QTest::newRow("binary, four collections")
            << sim::DeviceSimulator::receiverDescriptor(1) << 0
            << QStringList{"4 top-level collection(s), numbered reports", "----- collection 3 -----\nUsage: 0xe\nUsagePage: 0xff00\n",
                           "OutputReportByteLength 33\n", "output report IDs: 0xba\n",
                           "----- collection 4 -----\nUsage: 0x0\nUsagePage: 0xff01\n"};
        QTest::newRow("item cut off") << QByteArray::fromHex("05010902a1") << 1
                                      << QStringList{"not a usable report descriptor: "};
        QTest::newRow("empty file") << QByteArray() << 1 << QStringList{"not a usable report descriptor"};
    }
    void describe()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString file = m_dir.filePath(QStringLiteral("descriptor"));
        QVERIFY(writeFile(file, content));
        const Run r = hid({QStringLiteral("describe"), file});
        QTEST(r.code, "code");
        for (const QString &text : expected)
            QVERIFY2(r.output.contains(text), qPrintable(r.output));
    }

    void describeMissingFile()
    {
        const Run r = hid({QStringLiteral("describe"), m_dir.filePath(QStringLiteral("nothing"))});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.output.contains(QStringLiteral("No such file")), qPrintable(r.output));
    }

    // The served simulator is the HID service; what it was sent shows in its
    // request log.
    void servedSimulator()
    {
        simCommand(m_simName, QStringLiteral("switch 0"));
        const Run data = hid({QStringLiteral("--sim-name"), m_simName, QStringLiteral("data")});
        QCOMPARE(data.code, 0);
        QVERIFY2(data.output.contains(QStringLiteral("receiver RF address: 11223344\ncurrent slot: 0\n")),
                 qPrintable(data.output));
        QVERIFY(data.output.contains(QStringLiteral("slot 1: 55667788\n")));
        QVERIFY(simCommand(m_simName, QStringLiteral("requests 0")).startsWith(QStringLiteral("ba ac 00")));

        const Run sw = hid({QStringLiteral("--sim-name"), m_simName, QStringLiteral("switch"), QStringLiteral("1"),
                            QStringLiteral("300"), QStringLiteral("400")});
        QCOMPARE(sw.code, 0);
        QCOMPARE(sw.output, QStringLiteral("switch sent: slot 1, x 300, y 400\n"));
        const QStringList requests = simCommand(m_simName, QStringLiteral("requests 0")).trimmed().split('\n');
        QVERIFY2(requests.last().startsWith(QStringLiteral("ba ad 2c 01 90 01 01 00")), qPrintable(requests.last()));
        QVERIFY(simCommand(m_simName, QStringLiteral("status")).contains(QStringLiteral("mouse: slot 1 ")));
    }

    void switchArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("slot out of range") << QStringList{"6", "0", "0"};
        QTest::newRow("position out of range") << QStringList{"1", "70000", "0"};
        QTest::newRow("missing position") << QStringList{"1"};
        QTest::newRow("255 without an address") << QStringList{"255", "1", "1"};
    }
    void switchArguments()
    {
        QFETCH(QStringList, arguments);
        const Run r = hid(QStringList{QStringLiteral("--sim-name"), m_simName, QStringLiteral("switch")} + arguments);
        QCOMPARE(r.code, 2);
        QVERIFY(r.output.startsWith(QStringLiteral("zb310a-hid: switch takes ID X Y")));
    }

    // Live: the interrupt reader's arrival, the receivers leaving and coming
    // back, each a JSON line.
    void watchServedSimulator()
    {
        simCommand(m_simName, QStringLiteral("switch 0"));
        QProcess watch;
        watch.start(QStringLiteral(ZB310A_HID_TOOL), {QStringLiteral("--sim-name"), m_simName, QStringLiteral("watch"),
                                                      QStringLiteral("--seconds"), QStringLiteral("30")});
        QByteArray out;
        auto lines = [&] {
            out += watch.readAllStandardOutput();
            return jsonLines(out);
        };
        auto connections = [](int usb) {
            return QJsonObject{{"event", "connections"}, {"usb", usb}, {"ble", 0}, {"bleMs", 0}, {"bleKb", 0}};
        };
        auto device = [](bool arrived, int receiver) {
            return QJsonObject{{"event", "device"}, {"arrived", arrived},
                               {"path", QStringLiteral("sim:receiver%1#VID_2F1C&PID_2030&MI_00").arg(receiver)}};
        };
        const QJsonObject opened{{"event", "reader"}, {"message", "open device"}};
        QTRY_VERIFY2_WITH_TIMEOUT(lines().contains(opened), out.constData(), 10000);
        // Two receivers of one product count once.
        QCOMPARE(lines().first(), connections(1));

        simCommand(m_simName, QStringLiteral("switch 0 100 200"));
        QTRY_VERIFY2_WITH_TIMEOUT(lines().contains(QJsonObject({{"event", "arrival"}, {"x", 100}, {"y", 200}})),
                                  out.constData(), 5000);

        simCommand(m_simName, QStringLiteral("unplug 1"));
        QTRY_VERIFY2_WITH_TIMEOUT(lines().contains(device(false, 1)), out.constData(), 5000);
        simCommand(m_simName, QStringLiteral("unplug 0"));
        QTRY_VERIFY2_WITH_TIMEOUT(lines().contains(connections(0)), out.constData(), 5000);
        // The reader loses its receiver...
        QTRY_VERIFY2_WITH_TIMEOUT(lines().count(QJsonObject({{"event", "reader"}, {"message", "[error] readfile"}})) == 4,
                                  out.constData(), 5000);
        // ...and reads the next one that comes.
        simCommand(m_simName, QStringLiteral("plug 1"));
        QTRY_VERIFY2_WITH_TIMEOUT(lines().contains(device(true, 1)), out.constData(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(lines().count(opened) == 2, out.constData(), 5000);
        simCommand(m_simName, QStringLiteral("switch 1 7 8"));
        QTRY_VERIFY2_WITH_TIMEOUT(lines().contains(QJsonObject({{"event", "arrival"}, {"x", 7}, {"y", 8}})),
                                  out.constData(), 5000);
        const QList<QJsonObject> all = lines();
        QCOMPARE(all[all.indexOf(device(true, 1)) + 1], connections(1));
        simCommand(m_simName, QStringLiteral("plug 0"));
        watch.terminate();
        QVERIFY(watch.waitForFinished(5000));
    }

    void choosingTheDevices_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("no such simulator") << QStringList{"--sim-name", "zb310a-hidtest-nobody", "list"}
                                           << "zb310a-hid: no simulator serves zb310a-hidtest-nobody";
        QTest::newRow("two sources") << QStringList{"--sim", "--sys", "/nonexistent", "list"}
                                     << "zb310a-hid: --sim, --sim-name and --sys/--dev exclude each other";
    }
    void choosingTheDevices()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QProcess p;
        p.start(QStringLiteral(ZB310A_HID_TOOL), arguments);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ZB310AHidTest)
#include "zb310ahidtest.moc"
