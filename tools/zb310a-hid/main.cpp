// zb310a-hid: HID diagnostics for the ZB310A receiver.
//
// Where the devices come from (the Linux HID service unless one is given):
//   --sim               an embedded simulator with one receiver (RF address
//                       11223344) and the mouse on slot 0
//   --sim-name NAME     the simulator that `zb310a-sim serve --name NAME` runs;
//                       what it was sent shows with `zb310a-sim --name NAME requests 0`
//   --sys DIR --dev DIR the Linux HID service on another sysfs and /dev tree
//                       (a fake one for tests; each defaults to /sys and /dev)
//
// Commands:
//   list                  every HID collection, as the device log's detail dump shows it
//   pair [--type N] [--slot N] [--sim-pair-after N|never]
//                         runs one pairing and prints its result
//   data | battery        the receiver's RF address and the mouse's current slot,
//                         RF buffer, device array and battery (or the battery alone)
//   write-array ID,ID,... | add-slot ID | delete-slot ID
//                         stores a device array, or adds a slot to / deletes it from it
//   switch ID X Y [RF]    sends the mouse to slot ID (0-5; 255 with RF: to that
//                         receiver) with the pointer at X, Y
//   watch [--seconds N]   the device watcher's connection map (at start and after
//                         each change), each device change, and the interrupt
//                         reader's arrivals and messages, live, one JSON line each
//                         (until interrupted, or for N seconds)
//   describe FILE         the collections, usages and report lengths derived from
//                         a report descriptor file (binary, or hex bytes with
//                         "#" comment lines)
//
// The real service reads /dev/hidraw*, which needs read and write access to
// the receiver's nodes.
#include "app/device/fdevicecontrol.h"
#include "app/device/finterruputread.h"
#include "app/device/kdevicewatcher.h"
#include "app/device/khid.h"
#include "app/device/mcpairmutithread.h"
#include "platform/hid/hid.h"
#include "platform/hid/hiddescriptorparser.h"
#include "platform/inputdevices/inputdevices.h"
#include "platform/receiver/receiverprotocol.h"
#include "platform/services.h"
#include "sim/devicesimulator.h"
#include "sim/remotehidbackend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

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

// Sends the switch command over the command channel; the mouse does not answer.
int runSwitch(QTextStream &out, const QStringList &args)
{
    bool okId = false, okX = false, okY = false, okRf = true;
    const int id = args.value(1).toInt(&okId);
    const int x = args.value(2).toInt(&okX);
    const int y = args.value(3).toInt(&okY);
    const quint32 rf = args.size() > 4 ? args[4].toUInt(&okRf, 16) : 0;
    const bool idOk = okId && ((id >= 0 && id <= 5) || (id == 0xFF && args.size() > 4));
    if (!idOk || !okX || !okY || !okRf || x < 0 || x > 0xFFFF || y < 0 || y > 0xFFFF) {
        out << "zb310a-hid: switch takes ID X Y [RF]: a slot 0-5 (or 255 and a hexadecimal RF address), "
               "and a position 0-65535\n";
        return 2;
    }
    FDeviceControl control;
    if (!control.initDevice(platform::receiver::kProductId)) {
        out << "zb310a-hid: no receiver command channel\n";
        return 1;
    }
    control.switchDevice(id, x, y, rf);
    out << "switch sent: slot " << id << ", x " << x << ", y " << y;
    if (id == 0xFF)
        out << ", receiver " << hex(rf);
    out << "\n";
    return 0;
}

// One JSON object per line, flushed at once so that a reader sees it live.
void jsonLine(QTextStream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << "\n";
    out.flush();
}

int runWatch(QApplication &app, QTextStream &out, int seconds)
{
    KDeviceWatcher watcher;
    FInterruputRead reader;
    reader.setProductId(platform::receiver::kProductId);
    auto connections = [&] {
        QJsonObject line = QJsonObject::fromVariantMap(watcher.getDeviceConnect());
        line.insert(QStringLiteral("event"), QStringLiteral("connections"));
        jsonLine(out, line);
    };
    QObject::connect(&watcher, &KDeviceWatcher::sigDeviceChange, &app, [&](bool arrived, const QString &path) {
        jsonLine(out, {{QStringLiteral("event"), QStringLiteral("device")},
                       {QStringLiteral("arrived"), arrived},
                       {QStringLiteral("path"), path}});
        connections();
        // The reader gives up on a receiver that went away; a new one gets a new reader run.
        if (arrived && reader.isFinished())
            reader.start();
    });
    QObject::connect(&reader, &FInterruputRead::sigData, &app, [&](int x, int y) {
        jsonLine(out, {{QStringLiteral("event"), QStringLiteral("arrival")}, {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y}});
    });
    QObject::connect(&reader, &FInterruputRead::postMsg, &app, [&](const QString &message) {
        if (!message.isEmpty()) // an empty message comes before every arrival
            jsonLine(out, {{QStringLiteral("event"), QStringLiteral("reader")},
                           {QStringLiteral("message"), message}});
    });
    connections();
    watcher.startWatch();
    reader.start();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    reader.stop();
    reader.wait();
    return 0;
}

// A report descriptor from a file: the bytes as they are, or hex text (the
// form of the test fixtures: "#" comment lines, bytes separated by blanks).
bool readDescriptor(const QString &file, QByteArray *bytes, QString *error)
{
    // Generous for the hex text of the longest descriptor the parser takes.
    constexpr qint64 kMaxFileSize = 64 * 1024;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const QByteArray data = f.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize) {
        *error = QStringLiteral("larger than %1 bytes: not a report descriptor").arg(kMaxFileSize);
        return false;
    }
    static const QRegularExpression hexLine(QStringLiteral("^\\s*((0x)?[0-9a-fA-F]{2}[\\s,]*)*$"));
    QByteArray fromText;
    bool text = !data.isEmpty();
    for (const QByteArray &raw : data.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!hexLine.match(line).hasMatch()) {
            text = false;
            break;
        }
        for (QString token : line.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
            fromText.append(char(token.remove(QStringLiteral("0x")).toUInt(nullptr, 16)));
    }
    *bytes = text ? fromText : data;
    return true;
}

int runDescribe(QTextStream &out, const QString &file)
{
    QByteArray bytes;
    QString error;
    if (file.isEmpty() || !readDescriptor(file, &bytes, &error)) {
        out << "zb310a-hid: describe " << file << ": " << (file.isEmpty() ? QStringLiteral("no file given") : error)
            << "\n";
        return file.isEmpty() ? 2 : 1;
    }
    const platform::HidDescriptorInfo info = platform::HidDescriptorParser::parse(bytes);
    if (!info.ok) {
        out << "zb310a-hid: describe " << file << ": not a usable report descriptor: " << info.error << "\n";
        return 1;
    }
    out << file << ": " << bytes.size() << " bytes, " << info.collections.size() << " top-level collection(s), "
        << (info.numbered ? "numbered reports" : "no report IDs") << "\n";
    auto ids = [](const QVector<quint8> &list) {
        QStringList out;
        for (quint8 id : list)
            out << QStringLiteral("0x%1").arg(id, 2, 16, QLatin1Char('0'));
        return out.isEmpty() ? QStringLiteral("none") : out.join(QLatin1Char(' '));
    };
    for (int i = 0; i < info.collections.size(); ++i) {
        const platform::HidTopCollection &top = info.collections[i];
        // The records as the device code would get them for such a device.
        KHidDetail detail;
        detail.capAbilities = top.caps;
        detail.capAbilitiesValue = top.featureValueCaps.mid(0, KHID::kMaxFeatureValueCaps);
        out << "----- collection " << i + 1 << " -----\n";
        const QStringList lines = KHID::detailDumpLines(detail);
        for (int l = lines.indexOf(QStringLiteral("----- capAbilities -----")) + 1; l < lines.size(); ++l)
            if (!lines[l].isEmpty())
                out << lines[l] << "\n";
        out << "input report IDs: " << ids(top.inputReportIds) << "\n"
            << "output report IDs: " << ids(top.outputReportIds) << "\n"
            << "feature report IDs: " << ids(top.featureReportIds) << "\n";
    }
    return 0;
}

// The one place where this program chooses its HID and input-device
// services; nothing else knows which ones run.
bool chooseBackends(const QCommandLineParser &parser, std::unique_ptr<sim::DeviceSimulator> *embedded, QString *error)
{
    const bool sim = parser.isSet(QStringLiteral("sim"));
    const bool served = parser.isSet(QStringLiteral("sim-name"));
    const bool tree = parser.isSet(QStringLiteral("sys")) || parser.isSet(QStringLiteral("dev"));
    if (int(sim) + int(served) + int(tree) > 1) {
        *error = QStringLiteral("--sim, --sim-name and --sys/--dev exclude each other");
        return false;
    }
    if (sim) {
        platform::Services::install(platform::Services::simulatedProfile());
        auto simulator = std::make_unique<sim::DeviceSimulator>();
        simulator->addReceiver(0x11223344);
        simulator->setSlot(0, 0x11223344);
        simulator->setSlot(1, 0x55667788);
        simulator->setMatrix(QByteArray::fromHex("88ffffffffff"));
        simulator->switchToSlot(0);
        const QString after = parser.value(QStringLiteral("sim-pair-after"));
        simulator->setPairAfterPolls(0, after == QLatin1String("never") ? -1 : after.toInt());
        simulator->attachToPlatform();
        *embedded = std::move(simulator);
    } else if (served) {
        const QString name = parser.value(QStringLiteral("sim-name"));
        auto remote = std::make_unique<sim::RemoteHidBackend>(name);
        if (!remote->isReachable()) {
            *error = QStringLiteral("no simulator serves %1 (start one with: zb310a-sim serve --name %1)").arg(name);
            return false;
        }
        // The served simulator's devices; no Bluetooth device, no filter, no secrets.
        platform::Services services = platform::Services::simulatedProfile();
        services.hid = std::move(remote);
        platform::Services::install(std::move(services));
    } else if (tree) {
        const QString sys = parser.value(QStringLiteral("sys"));
        const QString dev = parser.value(QStringLiteral("dev"));
        platform::Services services = platform::Services::linuxProfile();
        services.hid = platform::createLinuxHid(sys, dev);
        services.inputDevices = platform::createLinuxInputDevices(sys, dev + QStringLiteral("/input"));
        platform::Services::install(std::move(services));
    } else {
        platform::Services::install(platform::Services::linuxProfile());
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // KDeviceWatcher keeps a hidden widget; nothing is ever shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HID diagnostics for the ZB310A receiver"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list | pair | data | battery | write-array IDS | add-slot ID | "
                                                "delete-slot ID | switch ID X Y [RF] | watch | describe FILE"));
    parser.addOption({QStringLiteral("sim"), QStringLiteral("Use an embedded device simulator.")});
    parser.addOption({QStringLiteral("sim-name"), QStringLiteral("Use the simulator served under NAME (zb310a-sim serve)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("sys"), QStringLiteral("Read HID devices from this sysfs tree."),
                      QStringLiteral("DIR"), QStringLiteral("/sys")});
    parser.addOption({QStringLiteral("dev"), QStringLiteral("Open HID nodes in this /dev tree."), QStringLiteral("DIR"),
                      QStringLiteral("/dev")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("Pairing type (1 = mode 1, else mode 2)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("slot"), QStringLiteral("Slot to pair into (0-5)."), QStringLiteral("N"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("sim-pair-after"),
                      QStringLiteral("Simulator: pairing succeeds at this poll, or never."), QStringLiteral("N"),
                      QStringLiteral("3")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("watch: stop after N seconds (0: never)."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.process(app);

    QTextStream out(stdout);
    std::unique_ptr<sim::DeviceSimulator> simulator;
    QString error;
    if (!chooseBackends(parser, &simulator, &error)) {
        QTextStream(stderr) << "zb310a-hid: " << error << "\n";
        return 1;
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
    } else if (command == QLatin1String("switch")) {
        rc = runSwitch(out, args);
    } else if (command == QLatin1String("watch")) {
        bool ok = false;
        const int seconds = parser.value(QStringLiteral("seconds")).toInt(&ok);
        if (!ok || seconds < 0)
            out << "zb310a-hid: --seconds takes a number of seconds\n";
        else
            rc = runWatch(app, out, seconds);
    } else if (command == QLatin1String("describe")) {
        rc = runDescribe(out, args.value(1));
    } else {
        out << parser.helpText();
    }
    out.flush();
    return rc;
}
