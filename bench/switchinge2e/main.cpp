// Switching benchmark, end to end: two namespace computers each run the
// program on its own receiver of one shared simulated mouse (the scenario of
// tests/e2e/switching), A to the left of B.
//
//   tests/netns/netns-run.sh --hosts 2 --timeout 900 --
//       build/bench/switchinge2e/zb310a-bench-switching-e2e [--switches 20]
//
// Each round, in an order that alternates from round to round:
//   edge     A's clipboard gets a new text; 51 XTest motions at A's right
//            edge; timed from the last one to the arrival B's program reports
//            (its interrupt reader's count, read over its control socket)
//            and to the moment B's clipboard gets a new owner (XFixes); the
//            text is then checked on B
//   command  the mouse's own switch command to B's slot (the simulator's
//            "switch 1 X Y" on A), timed the same way to the arrival on B:
//            the path without the detector and the controller
// After each, the mouse is sent back to A with the switch command and the
// next step waits for A's arrival. Prints one JSON line per measure
// (milliseconds: min/median/max) and the ratio of the medians.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/e2e/support/switchingscenario.h"

using e2e::SwitchingScenario;

namespace {

QJsonObject summary(const QString &measure, std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const auto ms = [](qint64 v) { return double(v) / 1e6; };
    QJsonObject line{{"measure", measure}, {"count", int(ns.size())}};
    if (!ns.empty()) {
        line.insert("minMs", ms(ns.front()));
        line.insert("medianMs", ms(ns[ns.size() / 2]));
        line.insert("maxMs", ms(ns.back()));
    }
    return line;
}

void print(const QJsonObject &line)
{
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption switches("switches", "switches per measure", "N", "20");
    parser.addOption(switches);
    parser.process(app);
    const int rounds = qBound(1, parser.value(switches).toInt(), 200);

    if (qEnvironmentVariableIsEmpty("ZB310A_DRIVER"))
        qputenv("ZB310A_DRIVER", ZB310A_DRIVER_PATH);
    if (qEnvironmentVariableIsEmpty("ZB310A_CLIP_TOOL"))
        qputenv("ZB310A_CLIP_TOOL", ZB310A_CLIP_TOOL_PATH);

    SwitchingScenario scenario;
    if (!scenario.start()) {
        std::fprintf(stderr, "zb310a-bench-switching-e2e: %s\n", qPrintable(scenario.error()));
        scenario.dump();
        return 1;
    }
    SwitchingScenario::Side &a = scenario.side(0);
    SwitchingScenario::Side &b = scenario.side(1);

    const auto arrivals = [&](SwitchingScenario::Side &s) {
        return scenario.command(s, "app arrivals").section(QLatin1Char(' '), 0, 0).toInt();
    };
    // Back to A with the mouse's own command; waits for A to report it.
    const auto backToA = [&]() {
        const int before = arrivals(a);
        scenario.command(a, "switch 0 0 540");
        const bool back = QTest::qWaitFor([&]() { return arrivals(a) > before; }, 10000);
        QTest::qWait(300); // A has read the mouse again
        return back;
    };

    std::vector<qint64> edgeNs, clipboardNs, commandNs;
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < 2; ++step) {
            const bool edgeStep = (round + step) % 2 == 0;
            const int y = 100 + (round * 37) % 800;
            const int before = arrivals(b);
            if (edgeStep) {
                const QString text = QStringLiteral("round %1 on A").arg(round);
                if (!scenario.copy(a, text)) {
                    std::fprintf(stderr, "round %d: the text was not copied on A\n", round);
                    return 1;
                }
                scenario.armClipboardWatch(b);
                const qint64 lastEvent = scenario.pushEdgeEvents(a, SwitchingScenario::Right, y);
                qint64 clipboard = -1;
                const SwitchingScenario::Arrival arrival = scenario.waitForArrival(b, before, lastEvent, 10000, &clipboard);
                if (!arrival || clipboard < 0 || !scenario.waitForClipboard(b, text)) {
                    std::fprintf(stderr, "round %d: no arrival or clipboard on B\n", round);
                    scenario.dump();
                    return 1;
                }
                edgeNs.push_back(arrival.arrivalNs);
                clipboardNs.push_back(clipboard);
            } else {
                const qint64 sent = scenario.nowNs();
                scenario.command(a, QStringLiteral("switch 1 1919 %1").arg(y));
                const SwitchingScenario::Arrival arrival = scenario.waitForArrival(b, before, sent, 10000);
                if (!arrival) {
                    std::fprintf(stderr, "round %d: the switch command did not arrive on B\n", round);
                    return 1;
                }
                commandNs.push_back(arrival.arrivalNs);
            }
            if (!backToA()) {
                std::fprintf(stderr, "round %d: the mouse did not come back to A\n", round);
                return 1;
            }
        }
    }
    const QJsonObject edge = summary("last edge event on A to the arrival reported on B", edgeNs);
    const QJsonObject command = summary("switch command on A to the arrival reported on B (baseline)", commandNs);
    print(edge);
    print(command);
    print(summary("last edge event on A to A's clipboard owned on B", clipboardNs));
    print(QJsonObject{{"measure", "median ratio edge / baseline"},
                      {"ratio", edge.value("medianMs").toDouble() / command.value("medianMs").toDouble()}});
    return 0;
}
