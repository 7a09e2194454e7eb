// zb310a-hid: HID diagnostics for the ZB310A receiver.
//
//   zb310a-hid [--sim] list
//       Every HID collection, as the device log's detail dump shows it.
//   zb310a-hid [--sim] pair [--type N] [--slot N] [--sim-pair-after N|never]
//       Runs one pairing and prints its result.
//   zb310a-hid [--sim] data | battery
//       The receiver's RF address and the mouse's current slot, RF buffer,
//       device array and battery (or the battery alone).
//   zb310a-hid [--sim] write-array ID,ID,... | add-slot ID | delete-slot ID
//       Stores a device array, or adds a slot to / deletes it from the array.
//
// Without --sim the Linux HID service is used (/dev/hidraw*, which needs read
// and write access to the receiver's nodes). --sim runs against an embedded
// simulator with one receiver (RF address 11223344) and the mouse on slot 0.
#include "sim/devicesimulator.h"
#include "app/device/fdevicecontrol.h"
#include "app/device/kdeviceclock.h"
#include "app/device/khid.h"
#include "app/device/mcpairmutithread.h"
#include "platform/receiver/receiverprotocol.h"
#include "platform/services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <memory>

namespace {

int listCollections(QTextStream &out)
{
    int count = 0;
    KHID::enumerateDevices([&](KHidDetail detail, bool &) {
        for (const QString &line : KHID::detailDumpLines(detail))
            out << line << "\n";
        ++count;
    });
    out << count << " collection(s)\n";
    return 0;
}

QString hex(quint32 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

QString idList(const QByteArray &array)
{
    QStringList ids;
    for (const char c : array)
        ids << QString::number(quint8(c));
    return ids.join(QLatin1Char(','));
}

// Runs one data-controller command and prints what its signals report.
int runControl(QTextStream &out, const QString &command, const QString &argument)
{
    FDeviceControl control;
    int rc = 1;
    QObject::connect(&control, &FDeviceControl::sigDeviceRF, [&](uint rf) { out << "receiver RF address: " << hex(rf) << "\n"; });
    QObject::connect(&control, &FDeviceControl::sigDeviceData,
                     [&](int current, const QVector<uint> &rf, int, const QByteArray &array, int power) {
                         out << "current slot: " << current << "\n";
                         for (int i = 0; i < rf.size(); ++i)
                             out << "slot " << i << ": " << (rf[i] == FDeviceControl::kEmptySlot ? QStringLiteral("empty") : hex(rf[i])) << "\n";
                         out << "device array: " << idList(array) << "\n"
                             << "battery: " << power << "\n";
                         rc = 0;
                     });
    QObject::connect(&control, &FDeviceControl::sigDevicePower, [&](int power) {
        out << "battery: " << power << "\n";
        rc = power < 0 ? 1 : 0;
    });
    auto result = [&](bool state, const QString &msg) {
        out << (state ? "done: " : "failed: ") << msg << "\n";
        rc = state ? 0 : 1;
    };
    QObject::connect(&control, &FDeviceControl::sigErrorData, result);
    QObject::connect(&control, &FDeviceControl::sigSetMsg, result);
    QObject::connect(&control, &FDeviceControl::sigArrayUpdate, [&](const QByteArray &array) {
        out << "device array stored: " << idList(array) << "\n";
        rc = 0;
    });
    QObject::connect(&control, &FDeviceControl::sigRetUpdatArray, [&](bool s, bool, const QString &m) { result(s, m); });
    QObject::connect(&control, &FDeviceControl::sigRetDeleteArray, [&](bool s, bool, const QString &m) { result(s, m); });

    if (!control.initDevice(platform::receiver::kProductId)) {
        out << "zb310a-hid: no receiver command channel\n";
        return 1;
    }
    bool ok = true;
    const int id = argument.toInt(&ok);
    if (command == QLatin1String("data")) {
        control.getDeviceData(false);
    } else if (command == QLatin1String("battery")) {
        control.getDevicePower();
    } else if (command == QLatin1String("write-array")) {
        QByteArray array;
        for (const QString &part : argument.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool good = false;
            const int v = part.toInt(&good);
            if (!good || v < 0 || v > 255) {
                out << "zb310a-hid: write-array takes slot IDs separated by commas\n";
                return 2;
            }
            array.append(char(v));
        }
        control.writeDeviceArray(array);
    } else if (ok && command == QLatin1String("add-slot")) {
        control.addDeviceId(id);
    } else if (ok && command == QLatin1String("delete-slot")) {
        control.deleteDeviceID(id);
    } else {
        out << "zb310a-hid: " << command << " needs a slot ID\n";
        return 2;
    }
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HID diagnostics for the ZB310A receiver"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list | pair | data | battery | write-array IDS | add-slot ID | delete-slot ID"));
    parser.addOption({QStringLiteral("sim"), QStringLiteral("Use an embedded device simulator.")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("Pairing type (1 = mode 1, else mode 2)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("slot"), QStringLiteral("Slot to pair into (0-5)."), QStringLiteral("N"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("sim-pair-after"),
                      QStringLiteral("Simulator: pairing succeeds at this poll, or never."), QStringLiteral("N"),
                      QStringLiteral("3")});
    parser.process(app);

    QTextStream out(stdout);
    const bool simulated = parser.isSet(QStringLiteral("sim"));
    platform::Services::install(simulated ? platform::Services::simulatedProfile()
                                          : platform::Services::linuxProfile());
    std::unique_ptr<sim::DeviceSimulator> simulator;
    if (simulated) {
        simulator = std::make_unique<sim::DeviceSimulator>();
        simulator->addReceiver(0x11223344);
        simulator->setSlot(0, 0x11223344);
        simulator->setSlot(1, 0x55667788);
        simulator->setMatrix(QByteArray::fromHex("88ffffffffff"));
        simulator->switchToSlot(0);
        const QString after = parser.value(QStringLiteral("sim-pair-after"));
        simulator->setPairAfterPolls(0, after == QLatin1String("never") ? -1 : after.toInt());
        simulator->attachToPlatform();
    }

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    int rc = 2;
    if (command == QLatin1String("list")) {
        rc = listCollections(out);
    } else if (command == QLatin1String("pair")) {
        bool okType = false, okSlot = false;
        const int type = parser.value(QStringLiteral("type")).toInt(&okType);
        const int slot = parser.value(QStringLiteral("slot")).toInt(&okSlot);
        if (!okType || !okSlot || slot < 0 || slot > 5) {
            out << "zb310a-hid: --type and --slot take numbers, the slot 0 to 5\n";
        } else {
            MCPairMutiThread pair;
            QObject::connect(&pair, &MCPairMutiThread::sigPairResult, &app, [&](bool status, const QString &msg) {
                out << (status ? "paired: " : "not paired: ") << msg << "\n";
                rc = status ? 0 : 1;
                app.quit();
            });
            pair.startPair(type, slot);
            app.exec();
        }
    } else if (QStringList{"data", "battery", "write-array", "add-slot", "delete-slot"}.contains(command)) {
        rc = runControl(out, command, args.value(1));
    } else {
        out << parser.helpText();
    }
    out.flush();
    return rc;
}
