// zb310a-lan: runs one LAN-discovery node (KPeerKit) for a bounded time and
// prints every callback as one JSON line on stdout (see lanprinter.h).
//
//   zb310a-lan --duty-mark TEXT [--app-data TEXT] [--seconds N]
//
// While it runs it reads commands, one per line, on stdin:
//   appData TEXT   set the node's app data (announced at once)
//   sendOnline     announce now
//   sendOffline    send a goodbye datagram now (the node keeps running)
//   list           print the node table, one {"event":"node",...} line per node
//   stop           stop the node and exit
// SIGINT, SIGTERM and SIGHUP stop the node (the others see it leave) and exit.

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include "discovery/kpeerkit.h"
#include "tools/zb310a-lan/lanprinter.h"

namespace {

// A diagnostics run is bounded; a day is more than anyone watches a LAN.
constexpr int kDefaultSeconds = 60;
constexpr int kMaxSeconds = 24 * 60 * 60;
// A command line longer than this is not one of ours.
constexpr int kMaxCommandBytes = 64 * 1024;

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zb310a-lan"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs one LAN-discovery node on this computer's LAN (UDP 228.12.23.34:12345 and broadcast)\n"
                       "and prints every node callback as a JSON line.\n"
                       "Commands on stdin, one per line: appData TEXT, sendOnline, sendOffline, list, stop."));
    parser.addHelpOption();
    const QCommandLineOption dutyMarkOption(QStringLiteral("duty-mark"),
                                            QStringLiteral("Application text of this node (required)."),
                                            QStringLiteral("TEXT"));
    const QCommandLineOption appDataOption(QStringLiteral("app-data"), QStringLiteral("App data announced by this node."),
                                           QStringLiteral("TEXT"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Run time in seconds (1 to %1, default %2).")
                                               .arg(kMaxSeconds)
                                               .arg(kDefaultSeconds),
                                           QStringLiteral("N"), QString::number(kDefaultSeconds));
    parser.addOptions({dutyMarkOption, appDataOption, secondsOption});
    parser.process(app);

    if (!parser.isSet(dutyMarkOption)) {
        std::fprintf(stderr, "zb310a-lan: --duty-mark is required\n");
        return 2;
    }
    bool ok = false;
    const int seconds = parser.value(secondsOption).toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxSeconds) {
        std::fprintf(stderr, "zb310a-lan: --seconds must be 1 to %d\n", kMaxSeconds);
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("zb310a-lan: socketpair");
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }

    KPeerKit peerKit;
    LanPrinter printer;
    printer.watch(&peerKit);

    bool finished = false;
    auto finish = [&]() {
        if (finished) {
            return;
        }
        finished = true;
        peerKit.stop();
        // Print the offline callbacks the stop raised before the last line.
        QCoreApplication::processEvents();
        LanPrinter::printEvent(QStringLiteral("end"), {{QStringLiteral("time"), now()}});
        QCoreApplication::quit();
    };

    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&]() {
        char byte;
        [[maybe_unused]] const auto count = ::read(signalPipe[0], &byte, 1);
        finish();
    });

    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    auto runCommand = [&](const QString &line) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("appData")) {
            peerKit.setAppData(argument);
        } else if (command == QLatin1String("sendOnline")) {
            peerKit.sendOnline();
        } else if (command == QLatin1String("sendOffline")) {
            peerKit.sendOffline();
        } else if (command == QLatin1String("list")) {
            for (const auto &node : peerKit.availableLanNodes()) {
                LanPrinter::printEvent(QStringLiteral("node"), LanPrinter::nodeToJson(node));
            }
        } else if (command == QLatin1String("stop")) {
            finish();
        } else if (!command.isEmpty()) {
            std::fprintf(stderr, "zb310a-lan: unknown command %s\n", qPrintable(command));
        }
    };
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, [&]() {
        char buffer[4096];
        const auto count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            stdinNotifier.setEnabled(false);
            return;
        }
        input.append(buffer, static_cast<int>(count));
        int newline;
        while (!finished && (newline = input.indexOf('\n')) >= 0) {
            const auto line = QString::fromUtf8(input.left(newline)).trimmed();
            input.remove(0, newline + 1);
            runCommand(line);
        }
        if (input.size() > kMaxCommandBytes) {
            std::fprintf(stderr, "zb310a-lan: command line too long, dropped\n");
            input.clear();
        }
    });

    QTimer::singleShot(seconds * 1000, &app, finish);
    QTimer::singleShot(0, &app, [&]() {
        const bool succeed = peerKit.begin(parser.value(dutyMarkOption));
        if (parser.isSet(appDataOption)) {
            peerKit.setAppData(parser.value(appDataOption));
        }
        LanPrinter::printEvent(QStringLiteral("begin"),
                               {{QStringLiteral("succeed"), succeed}, {QStringLiteral("time"), now()}});
    });

    return app.exec();
}
