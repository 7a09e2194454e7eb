// zb310a-sim: runs the device simulator, or scripts a running one.
//
//   zb310a-sim serve [--name NAME] [--rf ADDRESS]...
//       Hosts a simulator with one receiver per --rf (default 0x11223344), the
//       mouse paired to each in slots 0, 1, ... and on slot 0. Listens for
//       commands on the local socket NAME (default "zb310a-sim") and on stdin,
//       and serves its HID devices to other processes on NAME.hid
//       (zb310a-hid --sim-name NAME).
//       --share-mouse MOUSE serves the mouse to other simulators under MOUSE;
//       --join-mouse MOUSE uses the mouse another simulator serves (the
//       receivers here then only get their own --rf addresses).
//   zb310a-sim [--name NAME] COMMAND [ARGS...]
//       Sends one command to the running simulator and prints the reply.
//   zb310a-sim help
#include "sim/devicesimulator.h"
#include "sim/mouselink.h"
#include "sim/simhidserver.h"
#include "sim/simscript.h"
#include "platform/services.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString name = QStringLiteral("zb310a-sim");
    QList<quint32> rfs;
    bool serve = false;
    QString shareMouse;
    QString joinMouse;
    QStringList command;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--name") && i + 1 < args.size()) {
            name = args[++i];
        } else if (args[i] == QLatin1String("--rf") && i + 1 < args.size()) {
            bool ok = false;
            const quint32 rf = args[++i].toUInt(&ok, 0);
            if (!ok) {
                fprintf(stderr, "zb310a-sim: bad RF address %s\n", qPrintable(args[i]));
                return 2;
            }
            rfs << rf;
        } else if (args[i] == QLatin1String("--share-mouse") && i + 1 < args.size()) {
            shareMouse = args[++i];
        } else if (args[i] == QLatin1String("--join-mouse") && i + 1 < args.size()) {
            joinMouse = args[++i];
        } else if (command.isEmpty() && args[i] == QLatin1String("serve")) {
            serve = true;
        } else {
            command << args[i];
        }
    }
    QTextStream out(stdout);
    if (!serve) {
        if (command.isEmpty() || command.first() == QLatin1String("help")) {
            out << "usage: zb310a-sim serve [--name NAME] [--rf ADDRESS]... [--share-mouse MOUSE | --join-mouse MOUSE]\n"
                   "       zb310a-sim [--name NAME] COMMAND [ARGS...]\ncommands:\n"
                << sim::SimScript::help() << "\n";
            return command.isEmpty() ? 2 : 0;
        }
        const QString reply = sim::sendSimCommand(name, command.join(QLatin1Char(' ')));
        out << reply << "\n";
        return reply.startsWith(QStringLiteral("error:")) ? 1 : 0;
    }

    if (rfs.isEmpty())
        rfs << 0x11223344;
    // This process's own platform services are the simulated ones, with the
    // simulator it serves behind them.
    platform::Services::install(platform::Services::simulatedProfile());
    sim::DeviceSimulator simulator;
    simulator.attachToPlatform();
    sim::MouseLink link(&simulator);
    if (!joinMouse.isEmpty()) {
        for (quint32 rf : qAsConst(rfs))
            simulator.addReceiver(rf);
        if (!link.join(joinMouse)) {
            fprintf(stderr, "zb310a-sim: no mouse served as %s\n", qPrintable(joinMouse));
            return 1;
        }
    } else {
        for (int i = 0; i < rfs.size() && i < 6; ++i) {
            simulator.addReceiver(rfs[i]);
            simulator.setSlot(i, rfs[i]);
        }
        QByteArray matrix(6, char(0xFF));
        for (int i = 0; i + 1 < rfs.size() && i < 6; ++i)
            matrix[i] = char(0x80 + 8 * (i + 1) + i);
        simulator.setMatrix(matrix);
        simulator.switchToSlot(0);
        if (!shareMouse.isEmpty() && !link.host(shareMouse)) {
            fprintf(stderr, "zb310a-sim: cannot serve the mouse as %s\n", qPrintable(shareMouse));
            return 1;
        }
    }

    sim::SimControlServer server(&simulator);
    if (!server.listen(name)) {
        fprintf(stderr, "zb310a-sim: cannot listen on %s\n", qPrintable(name));
        return 1;
    }
    // The simulated HID service of this process, with the simulator behind it.
    sim::SimHidServer hidServer(&platform::hid());
    QString error;
    if (!hidServer.listen(name, &error)) {
        fprintf(stderr, "zb310a-sim: %s\n", qPrintable(error));
        return 1;
    }
    out << "zb310a-sim: listening on " << server.fullServerName() << ", HID devices on " << hidServer.path() << "\n"
        << simulator.describe() << "\n";
    out.flush();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        if (!fgets(buf, sizeof buf, stdin)) {
            input.setEnabled(false); // stdin closed: keep serving the socket
            return;
        }
        const QString line = QString::fromUtf8(buf).trimmed();
        if (line == QLatin1String("quit"))
            app.quit();
        else if (!line.isEmpty())
            out << sim::SimScript::run(simulator, line) << "\n", out.flush();
    });
    return app.exec();
}
