#include "driver/core/vlusbioctl.h"
#include "platform/driverlink/driverlink_sim.h"
#include "sim/devicesimulator.h"
#include "sim/mouselink.h"
#include "sim/simscript.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

using platform::HidAccess;
using platform::HidCollection;
using sim::DeviceSimulator;

namespace {

constexpr quint32 kRf = 0x11223344;

QByteArray command(const QByteArray &payload)
{
    QByteArray r(33, 0);
    r[0] = char(0xBA);
    r.replace(1, payload.size(), payload);
    return r;
}

// Sends one request and fetches the answer as the program does.
QByteArray exchange(platform::HidDevice &d, const QByteArray &payload, bool *ok = nullptr)
{
    const QByteArray out = command(payload);
    bool good = d.setOutputReport(reinterpret_cast<const quint8 *>(out.constData()), out.size());
    QByteArray in(33, 0);
    in[0] = char(0xBA);
    good = d.getInputReport(reinterpret_cast<quint8 *>(in.data()), in.size()) && good;
    if (ok)
        *ok = good;
    return in;
}

// The next report of an open collection, in hexadecimal.
QByteArray next(platform::HidDevice &d)
{
    quint8 buf[128];
    const int n = d.read(buf, sizeof buf);
    return QByteArray(reinterpret_cast<char *>(buf), qMax(n, 0)).toHex();
}

} // namespace

class DeviceSimulatorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<platform::SimHidBackend> backend;

    QVector<HidCollection> list()
    {
        QVector<HidCollection> out;
        backend->enumerate([&](const HidCollection &c, platform::HidDescribeFailure) {
            out << c;
            return true;
        });
        return out;
    }
    platform::HidHandle openCollection(int receiver, DeviceSimulator::Collection c,
                                       HidAccess access = HidAccess::ReadWrite)
    {
        return backend->open(sim->receiverPaths(receiver).value(c), access);
    }

private Q_SLOTS:
    void init()
    {
        sim = std::make_unique<DeviceSimulator>();
        backend = std::make_unique<platform::SimHidBackend>(sim.get());
        sim->addReceiver(kRf);
        sim->setSlot(0, kRf);
        sim->switchToSlot(0);
    }
    void cleanup()
    {
        backend.reset();
        sim.reset();
    }

    void collectionsOfAReceiver_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("pathEnd");
        QTest::addColumn<int>("usagePage");
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("feature");
        QTest::newRow("mouse") << 0 << "&MI_00" << 0x01 << 0x02 << 8 << 0 << 0;
        QTest::newRow("consumer") << 1 << "&MI_01&Col01" << 0x0C << 0x01 << 3 << 0 << 0;
        QTest::newRow("system") << 2 << "&MI_01&Col02" << 0x01 << 0x80 << 2 << 0 << 0;
        QTest::newRow("command") << 3 << "&MI_01&Col03" << 0xFF00 << 0x0E << 33 << 33 << 0;
        QTest::newRow("interrupt") << 4 << "&MI_01&Col04" << 0xFF01 << 0x00 << 8 << 0 << 0;
    }
    void collectionsOfAReceiver()
    {
        QFETCH(int, index);
        const QVector<HidCollection> all = list();
        QCOMPARE(all.size(), 5);
        const HidCollection &c = all[index];
        QCOMPARE(c.vendorId, quint16(0x2F1C));
        QCOMPARE(c.productId, quint16(0x2030));
        QVERIFY2(c.path.startsWith("sim:receiver0#VID_2F1C&PID_2030"), qPrintable(c.path));
        QFETCH(QString, pathEnd);
        QVERIFY2(c.path.endsWith(pathEnd), qPrintable(c.path));
        QTEST(int(c.caps.UsagePage), "usagePage");
        QTEST(int(c.caps.Usage), "usage");
        QTEST(int(c.caps.InputReportByteLength), "input");
        QTEST(int(c.caps.OutputReportByteLength), "output");
        QTEST(int(c.caps.FeatureReportByteLength), "feature");
    }

    void commandAnswers_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("answerStart");
        QTest::newRow("rf address") << QByteArray::fromHex("ac") << QByteArray::fromHex("0111223344");
        QTest::newRow("info start") << QByteArray::fromHex("ae01") << QByteArray::fromHex("01");
        QTest::newRow("info poll") << QByteArray::fromHex("ae00")
                                   << QByteArray::fromHex("01310a00015000" "11223344" "ffffffff" "ffffffff"
                                                          "ffffffff" "ffffffff" "ffffffff");
        QTest::newRow("matrix poll") << QByteArray::fromHex("b100") << QByteArray::fromHex("0188ffffffffff");
        QTest::newRow("status byte") << QByteArray::fromHex("a7000000") << QByteArray::fromHex("0107");
        QTest::newRow("unknown") << QByteArray::fromHex("ee") << QByteArray::fromHex("00");
    }
    void commandAnswers()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, answerStart);
        sim->setMatrix(QByteArray::fromHex("88ffffffffff"));
        sim->setStatusByte(0, 7);
        auto d = openCollection(0, DeviceSimulator::CommandCollection);
        QVERIFY(d);
        bool ok = false;
        const QByteArray in = exchange(*d, payload, &ok);
        QVERIFY(ok);
        QCOMPARE(in.left(answerStart.size()).toHex(), answerStart.toHex());
        QCOMPARE(sim->requests(0), QList<QByteArray>{command(payload)});
    }

    void dataPollsAnswerZerosWhenTheMouseIsElsewhere()
    {
        sim->addReceiver(0x55667788);
        sim->setSlot(1, 0x55667788);
        sim->switchToSlot(1);
        auto d = openCollection(0, DeviceSimulator::CommandCollection);
        QCOMPARE(exchange(*d, QByteArray::fromHex("ae00")).mid(1, 30), QByteArray(30, 0));
        QCOMPARE(exchange(*d, QByteArray::fromHex("b100")).mid(1, 6), QByteArray(6, 0));
    }

    void matrixWriteAndSlotClear()
    {
        sim->setSlot(3, 0xAABBCCDD);
        auto d = openCollection(0, DeviceSimulator::CommandCollection);
        exchange(*d, QByteArray::fromHex("b0889100ffffff"));
        QCOMPARE(sim->matrix().toHex(), QByteArray("889100ffffff"));
        exchange(*d, QByteArray::fromHex("b03f08ffffffff"));
        QCOMPARE(sim->slot(3), DeviceSimulator::kEmptySlot);
        QCOMPARE(sim->slot(0), kRf);
        QCOMPARE(sim->matrix().toHex(), QByteArray("889100ffffff"));
    }

    void pairing_data()
    {
        QTest::addColumn<int>("pairAfter");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("pairedAtPoll");
        QTest::newRow("third poll, mode 1") << 3 << 1 << 3;
        QTest::newRow("first poll, mode 2") << 1 << 2 << 1;
        QTest::newRow("never") << -1 << 1 << -1;
    }
    void pairing()
    {
        QFETCH(int, pairAfter);
        QFETCH(int, mode);
        QFETCH(int, pairedAtPoll);
        sim->setPairAfterPolls(0, pairAfter);
        auto d = openCollection(0, DeviceSimulator::CommandCollection);
        QByteArray start = QByteArray::fromHex("a08100" "04" "ffffffffffffffff");
        start[2] = char(mode);
        QCOMPARE(exchange(*d, start).at(0), char(1));
        int paired = -1;
        for (int poll = 1; poll <= 10 && paired < 0; ++poll) {
            const QByteArray in = exchange(*d, QByteArray::fromHex("a101"));
            QCOMPARE(in.at(0), char(1));
            if (in.at(1) != 0) {
                QCOMPARE(int(in.at(1)), mode);
                paired = poll;
            }
        }
        QCOMPARE(paired, pairedAtPoll);
        exchange(*d, QByteArray::fromHex("a184"));
        QCOMPARE(sim->slot(4), paired > 0 ? kRf : DeviceSimulator::kEmptySlot);
    }

    void failuresOnDemand()
    {
        auto d = openCollection(0, DeviceSimulator::CommandCollection);
        sim->failNextWrites(0, 1);
        sim->failNextReads(0, 2);
        bool ok = true;
        exchange(*d, QByteArray::fromHex("ac"), &ok);
        QVERIFY(!ok);
        QVERIFY(sim->requests(0).isEmpty()); // the failed write never arrived
        exchange(*d, QByteArray::fromHex("ac"), &ok);
        QVERIFY(!ok);
        const QByteArray in = exchange(*d, QByteArray::fromHex("ac"), &ok);
        QVERIFY(ok);
        QCOMPARE(in.mid(1, 4).toHex(), QByteArray("11223344"));
        QCOMPARE(sim->requests(0).size(), 2);
    }

    void wrongLengthsAndAccessAreRefused()
    {
        auto d = openCollection(0, DeviceSimulator::CommandCollection);
        QByteArray shortReport(12, 0);
        shortReport[0] = char(0xBA);
        QVERIFY(!d->setOutputReport(reinterpret_cast<const quint8 *>(shortReport.constData()), shortReport.size()));
        auto readOnly = openCollection(0, DeviceSimulator::CommandCollection, HidAccess::Read);
        const QByteArray full = command(QByteArray::fromHex("ac"));
        QVERIFY(!readOnly->setOutputReport(reinterpret_cast<const quint8 *>(full.constData()), full.size()));
        QVERIFY(!backend->open(QStringLiteral("sim:receiver9#VID_2F1C&PID_2030&MI_00"), HidAccess::Read));
    }

    void switchSendsInterruptReportToTheTargetReceiver()
    {
        const int second = sim->addReceiver(0x55667788);
        sim->setSlot(1, 0x55667788);
        auto irq0 = openCollection(0, DeviceSimulator::InterruptCollection, HidAccess::Read);
        auto irq1 = openCollection(second, DeviceSimulator::InterruptCollection, HidAccess::Read);
        auto cmd = openCollection(0, DeviceSimulator::CommandCollection);
        // switch to slot 1 at x 0x0102, y 0x0304
        const QByteArray out = command(QByteArray::fromHex("ad0201040301"));
        QVERIFY(cmd->setOutputReport(reinterpret_cast<const quint8 *>(out.constData()), out.size()));
        QCOMPARE(sim->currentSlot(), 1);
        quint8 buf[128];
        QCOMPARE(irq1->read(buf, sizeof buf), 8);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 5).toHex(), QByteArray("0902010403"));
        // by RF address
        const QByteArray back = command(QByteArray::fromHex("ad0a000b00ff11223344"));
        QVERIFY(cmd->setOutputReport(reinterpret_cast<const quint8 *>(back.constData()), back.size()));
        QCOMPARE(sim->currentSlot(), 0);
        QCOMPARE(irq0->read(buf, sizeof buf), 8);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 5).toHex(), QByteArray("090a000b00"));
    }

    void mouseReportsOfTheReceiversMouseInterface()
    {
        auto mouse = openCollection(0, DeviceSimulator::MouseCollection, HidAccess::Read);
        auto consumer = openCollection(0, DeviceSimulator::ConsumerCollection, HidAccess::Read);
        auto system = openCollection(0, DeviceSimulator::SystemCollection, HidAccess::Read);
        sim->setButtons(0x08);
        sim->setButtons(0);
        sim->wheel(-1);
        sim->hwheel(2);
        sim->consumerKey(0xCD);
        sim->consumerKey(0);
        sim->systemKey(0x82);
        QCOMPARE(next(*mouse), QByteArray("08000000000000"));
        QCOMPARE(next(*mouse), QByteArray("00000000000000"));
        QCOMPARE(next(*mouse), QByteArray("0000000000ff00"));
        QCOMPARE(next(*mouse), QByteArray("00000000000002"));
        QCOMPARE(next(*consumer), QByteArray("03cd00"));
        QCOMPARE(next(*consumer), QByteArray("030000"));
        QCOMPARE(next(*system), QByteArray("0482"));
    }

    // The filter driver below the system: what it captures never reaches a
    // handle; reports it does not filter pass whole, report 9 included.
    void reportsPassTheReceiverFilter()
    {
        platform::SimDriverLink filter;
        const platform::DriverHandle device = filter.openDevice(QStringLiteral(VL_DEVICE_NAME_A));
        const platform::DriverHandle semaphore = filter.createSemaphore(0, 100);
        const quint32 semaphoreValue = quint32(semaphore), back = VL_BUTTON_MASK_BACK, playPause = VL_MEDIA_MASK_PLAY_PAUSE;
        QVERIFY(filter.deviceIoControl(device, IOCTL_WT_HOOK, &semaphoreValue, 4, nullptr, 0));
        QVERIFY(filter.deviceIoControl(device, IOCTL_WT_SET_BUTTON_MASK, &back, 4, nullptr, 0));
        QVERIFY(filter.deviceIoControl(device, IOCTL_WT_SET_MEDIA_MASK, &playPause, 4, nullptr, 0));
        sim->setReceiverFilter(&filter);

        auto mouse = openCollection(0, DeviceSimulator::MouseCollection, HidAccess::Read);
        auto consumer = openCollection(0, DeviceSimulator::ConsumerCollection, HidAccess::Read);
        auto irq = openCollection(0, DeviceSimulator::InterruptCollection, HidAccess::Read);
        sim->setButtons(0x01); // left: passes
        sim->setButtons(0x09); // back pressed while left is held: captured
        sim->consumerKey(0xCD);
        sim->consumerKey(0xE9);
        sim->switchToSlot(0, 0x0A, 0x0B);
        QCOMPARE(next(*mouse), QByteArray("01000000000000"));
        QCOMPARE(next(*mouse), QByteArray("01000000000000"));
        QCOMPARE(next(*consumer), QByteArray("030000"));
        QCOMPARE(next(*consumer), QByteArray("03e900"));
        QCOMPARE(next(*irq), QByteArray("090a000b00000000"));
        QList<quint32> captured;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(filter.waitSemaphore(semaphore));
            quint32 value = 0;
            QVERIFY(filter.deviceIoControl(device, IOCTL_WT_READ, nullptr, 0, &value, 4));
            captured << value;
        }
        QCOMPARE(captured, (QList<quint32>{VL_CAPTURE_BACK, VL_CAPTURE_MEDIA + 0xCD}));
        sim->setReceiverFilter(nullptr);
        filter.deviceIoControl(device, IOCTL_WT_UNHOOK, nullptr, 0, nullptr, 0);
    }

    void blockedReadEndsOnCancelAndOnUnplug()
    {
        auto irq = openCollection(0, DeviceSimulator::InterruptCollection, HidAccess::Read);
        int result = 0;
        std::thread reader([&] {
            quint8 buf[128];
            result = irq->read(buf, sizeof buf);
        });
        QThread::msleep(20);
        irq->cancelRead();
        reader.join();
        QCOMPARE(result, -1);

        auto mouse = openCollection(0, DeviceSimulator::MouseCollection, HidAccess::Read);
        QSignalSpy changes(sim.get(), &DeviceSimulator::hidChanged);
        std::thread reader2([&] {
            quint8 buf[128];
            result = mouse->read(buf, sizeof buf);
        });
        QThread::msleep(20);
        sim->unplug(0);
        reader2.join();
        QCOMPARE(result, -1);
        QCOMPARE(changes.size(), 5);
        for (const QList<QVariant> &c : changes)
            QCOMPARE(c.at(0).toBool(), false);
        QVERIFY(list().isEmpty());
        sim->plug(0);
        QCOMPARE(changes.size(), 10);
        QCOMPARE(list().size(), 5);
    }

    void bluetoothDevicesHaveWindowsStylePaths()
    {
        sim->addBluetoothDevice(DeviceSimulator::BluetoothKind::Mouse, 0x000e, 0x3412, true);
        sim->addBluetoothDevice(DeviceSimulator::BluetoothKind::Keyboard, 0x1c2f, 0x8618, false);
        const QVector<HidCollection> all = list();
        QCOMPARE(all.size(), 7);
        QVERIFY(all[5].path.contains("{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412"));
        QCOMPARE(all[5].caps.Usage, quint16(2));
        QVERIFY(all[6].path.contains("{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&00021c2f_PID&8618"));
        QCOMPARE(all[6].caps.Usage, quint16(6));
    }

    void scriptOverTheControlSocket()
    {
        sim::SimControlServer server(sim.get());
        const QString name = QStringLiteral("zb310a-sim-test-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(server.listen(name));
        QString reply;
        std::thread client([&] {
            reply = sim::sendSimCommand(name, QStringLiteral("add-receiver 0x55667788"));
            reply += QLatin1Char('|') + sim::sendSimCommand(name, QStringLiteral("battery 0x0a"));
            reply += QLatin1Char('|') + sim::sendSimCommand(name, QStringLiteral("frobnicate"));
        });
        QTRY_VERIFY_WITH_TIMEOUT(reply.count(QLatin1Char('|')) == 2, 5000);
        client.join();
        QCOMPARE(reply, QStringLiteral("receiver 1|ok|error: unknown command frobnicate"));
        QCOMPARE(sim->battery(), 10);
        QCOMPARE(sim->receiverRf(1), quint32(0x55667788));
    }

    // Two simulators (two computers) sharing the mouse of the first over a
    // local socket.
    void mouseSharedBetweenProcesses()
    {
        DeviceSimulator remote;
        platform::SimHidBackend remoteHid(&remote);
        const quint32 rfB = 0x55667788;
        remote.addReceiver(rfB);
        sim->setSlot(1, rfB);
        const QString name = QStringLiteral("zb310a-mouse-test-%1").arg(QCoreApplication::applicationPid());
        sim::MouseLink hostLink(sim.get());
        sim::MouseLink remoteLink(&remote);
        QVERIFY(hostLink.host(name));
        QVERIFY(remoteLink.join(name));
        QTRY_COMPARE_WITH_TIMEOUT(remote.mouseState(), sim->mouseState(), 5000);

        auto cmdB = remoteHid.open(remote.receiverPaths(0).value(DeviceSimulator::CommandCollection), HidAccess::ReadWrite);
        auto irqB = remoteHid.open(remote.receiverPaths(0).value(DeviceSimulator::InterruptCollection), HidAccess::Read);
        auto mouseB = remoteHid.open(remote.receiverPaths(0).value(DeviceSimulator::MouseCollection), HidAccess::Read);
        QVERIFY(cmdB && irqB && mouseB);
        // The mouse is on computer A: B's receiver sees no mouse data.
        QCOMPARE(exchange(*cmdB, QByteArray::fromHex("ae00")).mid(7, 4), QByteArray(4, 0));

        // A's receiver is told to switch to slot 1: B's receiver reports the arrival.
        auto cmdA = openCollection(0, DeviceSimulator::CommandCollection);
        QByteArray got;
        std::thread reader([&] {
            quint8 buf[128];
            const int n = irqB->read(buf, sizeof buf);
            got = QByteArray(reinterpret_cast<char *>(buf), qMax(n, 0));
        });
        const QByteArray sw = command(QByteArray::fromHex("ad6400c80001"));
        QVERIFY(cmdA->setOutputReport(reinterpret_cast<const quint8 *>(sw.constData()), sw.size()));
        QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty(), 5000);
        reader.join();
        QCOMPARE(got.left(5).toHex(), QByteArray("096400c800"));
        QTRY_COMPARE_WITH_TIMEOUT(remote.currentSlot(), 1, 5000);
        QCOMPARE(exchange(*cmdB, QByteArray::fromHex("ae00")).mid(6, 5).toHex(), QByteArray("0111223344"));

        // Buttons pressed on the mouse (scripted on the host) reach B's mouse interface.
        got.clear();
        std::thread mouseReader([&] {
            quint8 buf[128];
            const int n = mouseB->read(buf, sizeof buf);
            got = QByteArray(reinterpret_cast<char *>(buf), qMax(n, 0));
        });
        sim->setButtons(0x10);
        QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty(), 5000);
        mouseReader.join();
        QCOMPARE(got.toHex(), QByteArray("10000000000000"));

        // Pairing on B into slot 3 is stored in the one mouse.
        remote.setPairAfterPolls(0, 1);
        exchange(*cmdB, QByteArray::fromHex("a0810103ffffffffffffffff"));
        QCOMPARE(exchange(*cmdB, QByteArray::fromHex("a101")).at(1), char(1));
        QTRY_COMPARE_WITH_TIMEOUT(sim->slot(3), rfB, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sim->currentSlot(), 3, 5000);
        // A matrix written through B lands in the host's mouse too.
        exchange(*cmdB, QByteArray::fromHex("b0999affffffff"));
        QTRY_COMPARE_WITH_TIMEOUT(sim->matrix().toHex(), QByteArray("999affffffff"), 5000);
    }
};

QTEST_GUILESS_MAIN(DeviceSimulatorTest)
#include "devicesimulatortest.moc"
