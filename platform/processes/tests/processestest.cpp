// This user's processes found by the file they run, signalled and started:
// the Linux backend on real short-lived processes and on a made-up process
// table, and the simulated backend's rules.
#include "platform/processes/processes.h"
#include "platform/processes/processes_sim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::Processes;

namespace {

// A process the test starts and always ends.
struct Child
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Child()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    qint64 pid() const { return process->processId(); }
};

} // namespace

class ProcessesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_program; // a copy of sh under the watched name

    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // Starts the program (a shell) running script; argv[0] is its path.
    std::unique_ptr<Child> startShell(const QString &program, const QString &script,
                                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        auto child = std::make_unique<Child>();
        child->process->setProcessEnvironment(env);
        child->process->start(program, {"-c", script});
        if (!child->process->waitForStarted(5000))
            return nullptr;
        // Until exec() is done, /proc still shows the forking test program.
        QTest::qWait(100);
        return child;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Readable by every user, for the other-user row.
        QFile(m_dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        m_program = m_dir.path() + "/ZB310ADriver";
        QVERIFY(QFile::copy("/bin/sh", m_program));
    }

    // Only our own processes whose executable is the file count.
    void findsOnlyOurProcessesRunningTheFile()
    {
        auto processes = platform::createLinuxProcesses();
        auto ours = startShell(m_program, "sleep 30 & wait");
        QVERIFY(ours);
        // The name as argv[0] and as an argument of another program.
        Child mentioning;
        mentioning.process->start("/bin/sh", {"-c", "sleep 30", m_program});
        QVERIFY(mentioning.process->waitForStarted());
        std::unique_ptr<Child> otherUser;
        if (::getuid() == 0) {
            otherUser = std::make_unique<Child>();
            otherUser->process->start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", m_program,
                                                  "-c", "sleep 30 & wait"});
            QVERIFY(otherUser->process->waitForStarted());
        }
        QTest::qWait(150);

        const Processes::Lookup lookup = processes->findByExecutable(m_program, 30s);
        QVERIFY(lookup.complete);
        QCOMPARE(lookup.pids, QList<qint64>{ours->pid()});
        if (otherUser) {
            // It is running the file, as nobody.
            QCOMPARE(QFile::symLinkTarget(QString("/proc/%1/exe").arg(otherUser->pid())), m_program);
            QVERIFY(!processes->sendSignal(otherUser->pid(), m_program, Processes::Signal::Kill));
            QCOMPARE(otherUser->process->state(), QProcess::Running);
        } else {
            qWarning("not root: the other-user case is covered by the made-up process table only");
        }
        QVERIFY(!processes->sendSignal(mentioning.pid(), m_program, Processes::Signal::Kill));
        QCOMPARE(mentioning.process->state(), QProcess::Running);

        // The program itself is never its own match.
        QVERIFY(processes->findByExecutable(QCoreApplication::applicationFilePath(), 30s).pids.isEmpty());
        // A path through a symbolic link names the same file.
        QVERIFY(QFile::link(m_program, m_dir.path() + "/link"));
        QCOMPARE(processes->findByExecutable(m_dir.path() + "/link", 30s).pids, QList<qint64>{ours->pid()});
    }

    // An update replaces the file under a running copy: that copy still runs it.
    void findsACopyWhoseFileWasReplaced()
    {
        auto processes = platform::createLinuxProcesses();
        const QString program = m_dir.path() + "/replaced";
        QVERIFY(QFile::copy("/bin/sh", program));
        auto old = startShell(program, "sleep 30 & wait");
        QVERIFY(old);
        QVERIFY(QFile::remove(program));
        QVERIFY(processes->findByExecutable(program, 30s).pids.contains(old->pid()));
        QVERIFY(QFile::copy("/bin/sh", program));
        QCOMPARE(processes->findByExecutable(program, 30s).pids, QList<qint64>{old->pid()});
    }

    void terminateThenKill()
    {
        auto processes = platform::createLinuxProcesses();
        auto obeying = startShell(m_program, "sleep 30 & wait");
        auto ignoring = startShell(m_program, "trap '' TERM; while :; do sleep 0.2; done");
        QVERIFY(obeying && ignoring);

        QVERIFY(processes->sendSignal(obeying->pid(), m_program, Processes::Signal::Terminate));
        QVERIFY(processes->waitForExit(obeying->pid(), m_program, 5s));

        QVERIFY(processes->sendSignal(ignoring->pid(), m_program, Processes::Signal::Terminate));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!processes->waitForExit(ignoring->pid(), m_program, 300ms));
        QVERIFY(timer.elapsed() >= 290);
        QVERIFY(processes->sendSignal(ignoring->pid(), m_program, Processes::Signal::Kill));
        // Gone once it has ended, before the test (its parent) collects it.
        QVERIFY(processes->waitForExit(ignoring->pid(), m_program, 5s));
        QVERIFY(!processes->sendSignal(ignoring->pid(), m_program, Processes::Signal::Kill));
        QVERIFY(ignoring->process->waitForFinished(5000));
        QCOMPARE(ignoring->process->exitStatus(), QProcess::CrashExit);
    }

    void launchAndDetachedStart()
    {
        auto processes = platform::createLinuxProcesses();
        QProcessEnvironment env;
        env.insert("DISPLAY", ":42");
        env.insert("ODD", "a=b c");
        env.insert("PATH", qEnvironmentVariable("PATH"));
        auto running = startShell(m_program, "sleep 30 & wait", env);
        QVERIFY(running);
        const auto launch = processes->launchOf(running->pid(), m_program);
        QVERIFY(launch);
        QCOMPARE(launch->arguments, QStringList({"-c", "sleep 30 & wait"}));
        QCOMPARE(launch->environment.value("DISPLAY"), QString(":42"));
        QCOMPARE(launch->environment.value("ODD"), QString("a=b c"));
        QVERIFY(!processes->launchOf(running->pid(), "/bin/sleep"));

        // A detached start in a folder with exactly the environment given.
        const QString out = m_dir.path() + "/started.txt";
        qint64 pid = 0;
        QVERIFY(processes->startDetached(m_program, {"-c", "echo \"$PWD $DISPLAY $HOME\" > " + out}, m_dir.path(),
                                         env, &pid));
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile(out).size() > 0, 5000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), (m_dir.path() + " :42 \n").toUtf8());
        qint64 none = 0;
        QVERIFY(!processes->startDetached(m_dir.path() + "/missing", {}, m_dir.path(), env, &none));
    }

    // A made-up process table: who counts as running the file.
    void madeUpTable_data()
    {
        const QByteArray me = QByteArray::number(::getuid());
        const QByteArray other = QByteArray::number(::getuid() + 1);
        QTest::addColumn<QByteArray>("exe");     // link target; empty: no link
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("found");
        const QByteArray ours = "Name:\tx\nUid:\t" + me + "\t" + me + "\t" + me + "\t" + me + "\n";
        QTest::newRow("ours") << QByteArray("@") << ours << true;
        QTest::newRow("file replaced") << QByteArray("@ (deleted)") << ours << true;
        QTest::newRow("other file") << QByteArray("/bin/true") << ours << false;
        QTest::newRow("name as a prefix") << QByteArray("@-old") << ours << false;
        QTest::newRow("no executable (kernel thread, zombie)") << QByteArray() << ours << false;
        QTest::newRow("other user") << QByteArray("@")
                                    << QByteArray("Uid:\t" + other + "\t" + other + "\t" + other + "\t" + other + "\n")
                                    << false;
        QTest::newRow("set-user-id to another user") << QByteArray("@")
                                                      << QByteArray("Uid:\t" + me + "\t" + other + "\t" + other + "\n")
                                                      << false;
        QTest::newRow("no uid line") << QByteArray("@") << QByteArray("Name:\tx\n") << false;
        QTest::newRow("garbage uid") << QByteArray("@") << QByteArray("Uid:\tx y\n") << false;
        QTest::newRow("huge status") << QByteArray("@") << QByteArray(ours + QByteArray(100000, 'x')) << false;
    }
    void madeUpTable()
    {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, status);
        QFETCH(bool, found);
        QTemporaryDir proc;
        const QString entry = proc.path() + "/4242";
        QVERIFY(QDir().mkpath(entry));
        QVERIFY(QDir().mkpath(proc.path() + "/self"));
        if (!exe.isEmpty())
            QVERIFY(QFile::link(QString::fromUtf8(exe).replace("@", m_program), entry + "/exe"));
        writeFile(entry + "/status", status);
        auto processes = platform::createLinuxProcesses(proc.path());
        const Processes::Lookup lookup = processes->findByExecutable(m_program, 30s);
        QVERIFY(lookup.complete);
        QCOMPARE(lookup.pids, found ? QList<qint64>{4242} : QList<qint64>{});
    }

    // An entry that blocks its reader cannot hold the look-up beyond its ceiling.
    void lookupKeepsItsCeiling()
    {
        QTemporaryDir proc;
        const QString blocked = proc.path() + "/77";
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(QFile::link(m_program, blocked + "/exe"));
        QCOMPARE(::mkfifo(QFile::encodeName(blocked + "/status").constData(), 0600), 0);

        auto processes = platform::createLinuxProcesses(proc.path());
        QElapsedTimer timer;
        timer.start();
        const Processes::Lookup lookup = processes->findByExecutable(m_program, 300ms);
        const qint64 took = timer.elapsed();
        QVERIFY(!lookup.complete);
        QVERIFY(lookup.pids.isEmpty());
        QVERIFY2(took >= 290 && took < 3000, QByteArray::number(took).constData());

        // Let the abandoned scan finish: its reader gets end of file.
        const int fd = ::open(QFile::encodeName(blocked + "/status").constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    // The simulated backend keeps the same rules, with its own clock.
    void simulatedTable()
    {
        platform::SimProcesses sim;
        using P = platform::SimProcesses;
        P::Process copy;
        copy.executable = "/opt/ZB310ADriver";
        copy.arguments = QStringList{"-d"};
        copy.exitDelay = 300ms;
        const qint64 ours = sim.add(copy);
        P::Process otherUser = copy;
        otherUser.owner = P::Owner::OtherUser;
        const qint64 other = sim.add(otherUser);
        P::Process mentioning;
        mentioning.executable = "/bin/sh";
        mentioning.arguments = QStringList{"/opt/ZB310ADriver"};
        sim.add(mentioning);
        QCOMPARE(sim.findByExecutable("/opt/ZB310ADriver", 30s).pids, QList<qint64>{ours});
        QVERIFY(!sim.sendSignal(other, "/opt/ZB310ADriver", Processes::Signal::Kill));
        QCOMPARE(sim.launchOf(ours, "/opt/ZB310ADriver")->arguments, QStringList{"-d"});
        QVERIFY(sim.sendSignal(ours, "/opt/ZB310ADriver", Processes::Signal::Terminate));
        QVERIFY(!sim.waitForExit(ours, "/opt/ZB310ADriver", 100ms));
        QCOMPARE(sim.now(), 100ms);
        QVERIFY(sim.waitForExit(ours, "/opt/ZB310ADriver", 1s));
        QCOMPARE(sim.now(), 300ms);
        QVERIFY(!sim.isRunning(ours));
        QVERIFY(sim.isRunning(other));
        sim.hangLookups(1);
        QVERIFY(!sim.findByExecutable("/opt/ZB310ADriver", 30s).complete);
        QCOMPARE(sim.now(), 30300ms);
    }
};

QTEST_GUILESS_MAIN(ProcessesTest)
#include "processestest.moc"
