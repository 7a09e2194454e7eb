// Two computers, one mouse: each computer is a host of a private namespace
// network (tests/netns/netns-run.sh) with its own X server, HOME and the real
// program on its simulated hardware (ZB310ADriver -simulator), each with its
// own receiver on one shared simulated mouse. The programs find each other by
// LAN discovery; the pointer is pushed against a screen edge with XTest and
// the mouse, the clipboard and the pointer must follow.
//
// This program runs outside the hosts: it reaches the X servers and the
// programs' control sockets through the file system.

#include <QJsonArray>
#include <QtTest>

#include "tests/e2e/support/switchingscenario.h"

using namespace e2e;

namespace {
// How long a push against a blocked edge is watched for an arrival.
constexpr int kQuietMs = 1500;
}

class TwoComputersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void switchBothWaysAndSwap();

private:
    SwitchingScenario scenario_;
};

void TwoComputersTest::initTestCase()
{
    if (Network::fromEnvironment().hosts.size() < 2) {
        QSKIP("needs the namespace network of tests/netns/netns-run.sh (root)");
    }
}

void TwoComputersTest::cleanup()
{
    if (QTest::currentTestFailed()) {
        scenario_.dump();
    }
}

void TwoComputersTest::switchBothWaysAndSwap()
{
    QVERIFY2(scenario_.start(), qPrintable(scenario_.error()));
    SwitchingScenario::Side &a = scenario_.side(0);
    SwitchingScenario::Side &b = scenario_.side(1);

    // Each knows the other: B adopted the array from A's announcement, and
    // both list both computers with their addresses.
    QCOMPARE(scenario_.state(b).value("array").toString(), QStringLiteral("0001"));
    QCOMPARE(scenario_.state(b).value("currentID").toInt(), 1);
    const QJsonArray rowsOnA = scenario_.state(a).value("rows").toArray();
    QCOMPARE(rowsOnA.size(), 2);
    QCOMPARE(rowsOnA[0].toObject().value("address").toString(), a.computer->address());
    QCOMPARE(rowsOnA[1].toObject().value("address").toString(), b.computer->address());
    QVERIFY(rowsOnA[0].toObject().value("isSelect").toBool());

    struct Step
    {
        int from;
        SwitchingScenario::Edge edge;         // pushed against on the sender
        SwitchingScenario::Edge arrivalEdge;  // where the pointer appears on the receiver
        int y;
    };
    // A B: A's right edge leads to B, B's left edge back to A.
    const QList<Step> steps = {
        {0, SwitchingScenario::Right, SwitchingScenario::Left, 300},
        {1, SwitchingScenario::Left, SwitchingScenario::Right, 700},
        {0, SwitchingScenario::Right, SwitchingScenario::Left, 512},
    };
    int round = 0;
    for (const Step &step : steps) {
        SwitchingScenario::Side &from = scenario_.side(step.from);
        SwitchingScenario::Side &to = scenario_.side(1 - step.from);
        const QString text = QStringLiteral("copied on %1, round %2").arg(from.computer->name()).arg(++round);
        QVERIFY(scenario_.copy(from, text));
        // The opposite edge is blocked: this computer has no neighbour there.
        const int arrivals = scenario_.state(to).value("arrivals").toInt();
        QVERIFY(!scenario_.pushAgainst(from, step.edge == SwitchingScenario::Right ? SwitchingScenario::Left
                                                                                   : SwitchingScenario::Right,
                                       step.y, arrivals, kQuietMs));
        const SwitchingScenario::Arrival arrival = scenario_.pushAgainst(from, step.edge, step.y, arrivals);
        QVERIFY2(arrival, qPrintable(QStringLiteral("no arrival on %1 in round %2").arg(to.computer->name()).arg(round)));
        // The interrupt reader reported the position the sender's edge gave.
        QCOMPARE(arrival.reported.y(), step.y);
        QCOMPARE(arrival.reported.x(), step.edge == SwitchingScenario::Right ? SwitchingScenario::kWidth - 1 : 0);
        QCOMPARE(scenario_.pointer(to), scenario_.arrivalPoint(step.arrivalEdge, step.y));
        QVERIFY2(scenario_.waitForClipboard(to, text), qPrintable(text));
    }

    // The mouse is on B: B swaps the two rows of its page. The new array goes
    // to the mouse, A learns it over the LAN, and the edges change sides.
    // A swap asked while B still reads the mouse after the arrival is
    // refused as busy (and changes nothing): asked again until it is made.
    const auto swapped = [](const QJsonObject &s) { return s.value("array") == "0100"; };
    bool made = false;
    for (int attempt = 0; attempt < 10 && !made; ++attempt) {
        QCOMPARE(scenario_.command(b, "app swap 0 1"), QStringLiteral("ok"));
        made = scenario_.waitForState(b, swapped, 2000);
    }
    QVERIFY(made);
    QCOMPARE(scenario_.mouseMatrix(a), QStringLiteral("81ffffffffff"));
    QVERIFY(scenario_.waitForState(a, swapped));
    QVERIFY(scenario_.copy(b, "after the swap"));
    int arrivals = scenario_.state(a).value("arrivals").toInt();
    QVERIFY(!scenario_.pushAgainst(b, SwitchingScenario::Left, 400, arrivals, kQuietMs));
    const SwitchingScenario::Arrival back = scenario_.pushAgainst(b, SwitchingScenario::Right, 400, arrivals);
    QVERIFY(back);
    QCOMPARE(scenario_.pointer(a), scenario_.arrivalPoint(SwitchingScenario::Left, 400));
    QVERIFY(scenario_.waitForClipboard(a, "after the swap"));
    arrivals = scenario_.state(b).value("arrivals").toInt();
    QVERIFY(!scenario_.pushAgainst(a, SwitchingScenario::Right, 400, arrivals, kQuietMs));
    QVERIFY(scenario_.pushAgainst(a, SwitchingScenario::Left, 400, arrivals));
    QCOMPARE(scenario_.pointer(b), scenario_.arrivalPoint(SwitchingScenario::Right, 400));
}

QTEST_GUILESS_MAIN(TwoComputersTest)
#include "twocomputerstest.moc"
