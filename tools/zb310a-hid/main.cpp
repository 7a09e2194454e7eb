// zb310a-hid: HID diagnostics for the ZB310A receiver.
//
//   zb310a-hid [--sim] list
//       Every HID collection, as the device log's detail dump shows it.
//   zb310a-hid [--sim] pair [--type N] [--slot N] [--sim-pair-after N|never]
//       Runs one pairing and prints its result.
//
// Without --sim the Linux HID service is used (/dev/hidraw*, which needs read
// and write access to the receiver's nodes). --sim runs against an embedded
// simulator with one receiver (RF address 11223344) and the mouse on slot 0.
#include "devicesimulator.h"
#include "kdeviceclock.h"
#include "khid.h"
#include "mcpairmutithread.h"
#include "simhidbackend.h"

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HID diagnostics for the ZB310A receiver"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list | pair"));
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
    std::unique_ptr<sim::DeviceSimulator> simulator;
    if (parser.isSet(QStringLiteral("sim"))) {
        simulator = std::make_unique<sim::DeviceSimulator>();
        simulator->addReceiver(0x11223344);
        simulator->setSlot(0, 0x11223344);
        simulator->switchToSlot(0);
        const QString after = parser.value(QStringLiteral("sim-pair-after"));
        simulator->setPairAfterPolls(0, after == QLatin1String("never") ? -1 : after.toInt());
        sim::installSimulatedHid(simulator.get());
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
    } else {
        out << parser.helpText();
    }
    out.flush();
    platform::setHid(nullptr);
    return rc;
}
