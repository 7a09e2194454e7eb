// The watcher's steps, pauses and attempts on a simulated process table: who
// is signalled when, and whether and how the program is started again.
#include "platform/processes/processes_sim.h"
#include "watcher/driverwatcher.h"

#include <QtTest>

using namespace std::chrono_literals;
using platform::Processes;
using platform::SimProcesses;
using ms = std::chrono::milliseconds;

namespace {

const QString kFolder = QStringLiteral("/opt/zb310a/bin");
const QString kDriver = kFolder + QStringLiteral("/ZB310ADriver");

QStringList g_log;
void collect(QtMsgType, const QMessageLogContext &, const QString &message) { g_log << message; }

// One expected signal: at which simulated time, which one.
struct Sent
{
    ms at;
    Processes::Signal signal;
    bool operator==(const Sent &o) const { return at == o.at && signal == o.signal; }
};

} // namespace
Q_DECLARE_METATYPE(QList<Sent>)

class DriverWatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_log.clear(); }

    // A copy of the program, as the user started it, reacting to signals as
    // each row says. Times are on the simulated clock.
    void restart_data()
    {
        QTest::addColumn<bool>("copyRuns");
        QTest::addColumn<int>("onTerminate");
        QTest::addColumn<int>("onKill");
        QTest::addColumn<QList<Sent>>("sent");
        QTest::addColumn<int>("startedAt"); // -1: not started
        const auto TERM = Processes::Signal::Terminate;
        const auto KILL = Processes::Signal::Kill;
        const int exit = int(SimProcesses::OnTerminate::Exit);
        const int ignore = int(SimProcesses::OnTerminate::Ignore);
        const int dies = int(SimProcesses::OnKill::Exit);
        const int survives = int(SimProcesses::OnKill::Survive);

        QTest::newRow("not running: started after 2.5 s, nothing signalled")
            << false << exit << dies << QList<Sent>{} << 2500;
        // The copy takes 800 ms to tear down.
        QTest::newRow("running: SIGTERM, then started 2 s after it ended")
            << true << exit << dies << QList<Sent>{{500ms, TERM}} << 500 + 800 + 2000;
        QTest::newRow("ignoring SIGTERM: killed after the wait")
            << true << ignore << dies << QList<Sent>{{500ms, TERM}, {5500ms, KILL}} << 5500 + 2000;
        QTest::newRow("surviving everything: three attempts, then left alone")
            << true << ignore << survives
            << QList<Sent>{{500ms, TERM}, {5500ms, KILL}, {7500ms, TERM}, {12500ms, KILL},
                           {14500ms, TERM}, {19500ms, KILL}}
            << -1;
    }
    void restart()
    {
        QFETCH(bool, copyRuns);
        QFETCH(int, onTerminate);
        QFETCH(int, onKill);
        QFETCH(QList<Sent>, sent);
        QFETCH(int, startedAt);

        SimProcesses sim;
        QProcessEnvironment userEnvironment;
        userEnvironment.insert("DISPLAY", ":7");
        userEnvironment.insert("XDG_RUNTIME_DIR", "/run/user/1000");
        SimProcesses::Process copy;
        copy.executable = kDriver;
        copy.arguments = QStringList{"-scale1.5", "-d"};
        copy.environment = userEnvironment;
        copy.onTerminate = SimProcesses::OnTerminate(onTerminate);
        copy.onKill = SimProcesses::OnKill(onKill);
        copy.exitDelay = 800ms;
        const qint64 pid = copyRuns ? sim.add(copy) : 0;

        auto previous = qInstallMessageHandler(collect);
        DriverWatcher watcher(sim, [&](ms pause) { sim.advance(pause); });
        const int code = watcher.run(kFolder);
        qInstallMessageHandler(previous);
        QCOMPARE(code, 0);

        QList<Sent> actual;
        for (const auto &e : sim.signalsSent()) {
            QCOMPARE(e.pid, pid);
            actual << Sent{e.at, e.signal};
        }
        QCOMPARE(actual, sent);

        const auto starts = sim.starts();
        QCOMPARE(starts.size(), startedAt < 0 ? 0 : 1);
        QCOMPARE(g_log.value(0), "[Info] driverPath: " + kDriver);
        QCOMPARE(g_log.count("[Info] close driver : ZB310ADriver"), copyRuns ? (startedAt < 0 ? 3 : 1) : 0);
        if (startedAt < 0) {
            QVERIFY(sim.isRunning(pid)); // never a second copy beside the survivor
            return;
        }
        const auto &start = starts.first();
        QCOMPARE(start.at, ms(startedAt));
        QCOMPARE(start.program, kDriver);
        QCOMPARE(start.workingDirectory, kFolder);
        // Started again as the user had started it; else as the watcher runs.
        QCOMPARE(start.arguments, copyRuns ? copy.arguments : QStringList());
        QCOMPARE(start.environment, copyRuns ? userEnvironment : QProcessEnvironment::systemEnvironment());
    }

    // Processes that are not this user's copy of the file are never touched.
    void othersAreLeftAlone()
    {
        SimProcesses sim;
        SimProcesses::Process otherUser;
        otherUser.executable = kDriver;
        otherUser.owner = SimProcesses::Owner::OtherUser;
        const qint64 other = sim.add(otherUser);
        SimProcesses::Process mentioning;
        mentioning.executable = "/usr/bin/less";
        mentioning.arguments = QStringList{kDriver};
        const qint64 less = sim.add(mentioning);
        SimProcesses::Process elsewhere;
        elsewhere.executable = "/home/u/old/ZB310ADriver";
        const qint64 old = sim.add(elsewhere);

        DriverWatcher(sim, [&](ms pause) { sim.advance(pause); }).run(kFolder);
        QVERIFY(sim.signalsSent().isEmpty());
        QVERIFY(sim.isRunning(other) && sim.isRunning(less) && sim.isRunning(old));
        QCOMPARE(sim.starts().size(), 1);
        QCOMPARE(sim.starts().first().at, 2500ms);
    }

    // A look-up that hangs counts as "not running" after its 30 s ceiling;
    // the program's own single-instance check stops a needless second copy.
    void hangingLookupKeepsItsCeiling()
    {
        SimProcesses sim;
        sim.hangLookups(1);
        auto previous = qInstallMessageHandler(collect);
        DriverWatcher(sim, [&](ms pause) { sim.advance(pause); }).run(kFolder);
        qInstallMessageHandler(previous);
        QCOMPARE(sim.starts().size(), 1);
        QCOMPARE(sim.starts().first().at, 500ms + 30000ms + 2000ms);
        QVERIFY(g_log.join('\n').contains("did not finish in 30000 ms"));
    }

    void failedStartIsLoggedAndExitsWithZero()
    {
        SimProcesses sim;
        sim.failStarts(1);
        auto previous = qInstallMessageHandler(collect);
        const int code = DriverWatcher(sim, [&](ms pause) { sim.advance(pause); }).run(kFolder);
        qInstallMessageHandler(previous);
        QCOMPARE(code, 0);
        QVERIFY(sim.starts().isEmpty());
        QCOMPARE(g_log.last(), "[Error] cannot start " + kDriver);
    }
};

QTEST_GUILESS_MAIN(DriverWatcherTest)
#include "driverwatchertest.moc"
