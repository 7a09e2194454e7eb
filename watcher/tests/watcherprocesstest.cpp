// The watcher program on real processes: a stand-in under the program's file
// name shows whom it ends and how it starts the program again; then the real
// ZB310ADriver is restarted the way its interface asks for it.
#include "app/shell/driverrestart.h"
#include "platform/processes/processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

class WatcherProcessTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::vector<std::unique_ptr<QProcess>> m_children;

    QString bin() const { return m_root->path() + "/bin"; }
    QString home() const { return m_root->path() + "/home"; }
    QString driver() const { return bin() + "/ZB310ADriver"; }
    QString standinLog() const { return m_root->path() + "/standin.log"; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", m_root->path() + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("STANDIN_LOG", standinLog());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    QProcess *start(const QString &program, const QStringList &arguments, QProcessEnvironment env)
    {
        m_children.push_back(std::make_unique<QProcess>());
        QProcess *p = m_children.back().get();
        p->setProcessEnvironment(env);
        p->start(program, arguments);
        return p;
    }

    QList<QByteArray> standinLines() const
    {
        QFile f(standinLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // Runs the watcher from bin/ as the program would, to its end.
    bool runWatcher()
    {
        QProcess watcher;
        watcher.setProcessEnvironment(environment());
        watcher.setProcessChannelMode(QProcess::ForwardedChannels);
        watcher.start(bin() + "/VLDeviceDriverWatcher", QStringList());
        return watcher.waitForFinished(60000) && watcher.exitStatus() == QProcess::NormalExit
               && watcher.exitCode() == 0;
    }

    static QByteArray logText(const QString &folder)
    {
        QByteArray text;
        for (const QFileInfo &info : QDir(folder).entryInfoList({"*.txt"}, QDir::Files, QDir::Name)) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                text += f.readAll();
        }
        return text;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(bin()));
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(m_root->path() + "/run"));
        QFile(m_root->path() + "/run").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner);
        // Other users may run what is in bin/ (the other-user row).
        for (const QString &dir : {m_root->path(), bin()})
            QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QVERIFY(QFile::copy(QStringLiteral(WATCHER_EXE), bin() + "/VLDeviceDriverWatcher"));
    }

    void cleanup()
    {
        // Whatever the watcher started is detached: end every copy by its file.
        auto processes = platform::createLinuxProcesses();
        for (qint64 pid : processes->findByExecutable(driver(), 5s).pids) {
            processes->sendSignal(pid, driver(), platform::Processes::Signal::Kill);
            processes->waitForExit(pid, driver(), 5s);
        }
        for (auto &child : m_children) {
            if (child->state() != QProcess::NotRunning) {
                child->kill();
                child->waitForFinished(5000);
            }
        }
        m_children.clear();
    }

    void standin_data()
    {
        QTest::addColumn<bool>("copyRuns");
        QTest::addColumn<bool>("ignoresTerm");
        QTest::newRow("not running") << false << false;
        QTest::newRow("running") << true << false;
        QTest::newRow("ignoring SIGTERM") << true << true;
    }
    void standin()
    {
        QFETCH(bool, copyRuns);
        QFETCH(bool, ignoresTerm);
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_EXE), driver()));
        QProcessEnvironment env = environment();
        if (ignoresTerm)
            env.insert("STANDIN_TERM", "ignore");
        env.insert("HOME", m_root->path() + "/session-home"); // the copy's own session
        QProcess *copy = nullptr;
        if (copyRuns) {
            copy = start(driver(), {"-scale1.5", "-d"}, env);
            QVERIFY(copy->waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(standinLines().size(), 1, 5000);
        }
        // processId() is 0 once a process has ended.
        const QByteArray copyPid = copy ? QByteArray::number(copy->processId()) : QByteArray("none");
        // Never touched: the file run by another user, the name in a command line.
        QProcess *mentioning = start("/bin/sh", {"-c", "sleep 60", driver()}, env);
        QVERIFY(mentioning->waitForStarted());
        QProcess *otherUser = nullptr;
        if (::getuid() == 0) {
            otherUser = start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", driver()}, env);
            QVERIFY(otherUser->waitForStarted());
        }
        const QByteArray otherPid = otherUser ? QByteArray::number(otherUser->processId()) : QByteArray("none");

        QElapsedTimer timer;
        timer.start();
        QVERIFY(runWatcher());
        const qint64 took = timer.elapsed();

        // The new copy is detached and notes its start on its own time.
        const auto newStarts = [&] {
            QList<QByteArray> starts;
            for (const QByteArray &l : standinLines()) {
                const bool old = l.startsWith("start " + copyPid + ' ') || l.startsWith("start " + otherPid + ' ');
                if (l.startsWith("start ") && !old)
                    starts << l;
            }
            return starts;
        };
        QTRY_COMPARE_WITH_TIMEOUT(newStarts().size(), 1, 5000);
        const QList<QByteArray> starts = newStarts();
        const QList<QByteArray> lines = standinLines();
        if (copyRuns) {
            QVERIFY(copy->waitForFinished(1000));
            if (ignoresTerm) {
                QCOMPARE(copy->exitStatus(), QProcess::CrashExit); // SIGKILL after the wait
                QVERIFY(took >= 7500);
            } else {
                QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
                QVERIFY2(lines.contains("term " + copyPid), lines.join("|").constData());
                QVERIFY(took >= 2500 && took < 7500);
            }
            // Started as the user had started the old copy.
            QVERIFY2(starts.first().endsWith(" -scale1.5 -d HOME=" + m_root->path().toUtf8() + "/session-home"),
                     starts.first().constData());
        } else {
            QVERIFY(took >= 2500 && took < 7500);
            QVERIFY2(starts.first().endsWith(" HOME=" + home().toUtf8()), starts.first().constData());
        }
        QCOMPARE(mentioning->state(), QProcess::Running);
        if (otherUser)
            QCOMPARE(otherUser->state(), QProcess::Running);
    }

    // The interface's restart on the real program: the watcher ends it with
    // SIGTERM (it tears down and saves its settings) and starts it again.
    void restartsTheRealProgram()
    {
        QVERIFY(QFile::copy(QStringLiteral(ZB310A_DRIVER_EXE), driver()));
        const QString logDir = bin() + "/Log";
        QProcess *first = start(driver(), {"-scale1.5", "-d"}, environment());
        QVERIFY(first->waitForStarted());
        const qint64 firstPid = first->processId();
        QTRY_VERIFY_WITH_TIMEOUT(logText(logDir).contains("[INFO] Load Language: true"), 20000);

        auto processes = platform::createLinuxProcesses();
        QVERIFY(!DriverRestart::startWatcher(*processes, m_root->path())); // no watcher there
        QVERIFY(DriverRestart::startWatcher(*processes, bin()));

        QVERIFY(first->waitForFinished(15000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(logText(logDir).count("[INFO] Load Language: true"), 2, 20000);
        const QByteArray log = logText(logDir);
        QVERIFY2(log.contains(": [Info] SIGTERM received, quitting\n"), log.constData());

        const QList<qint64> running = processes->findByExecutable(driver(), 30s).pids;
        QCOMPARE(running.size(), 1);
        QVERIFY(running.first() != firstPid);
        const auto launch = processes->launchOf(running.first(), driver());
        QVERIFY(launch);
        QCOMPARE(launch->arguments, QStringList({"-scale1.5", "-d"}));
        QCOMPARE(launch->environment.value("HOME"), home());
        QCOMPARE(launch->environment.value("XDG_RUNTIME_DIR"), m_root->path() + "/run");
        QSettings settings(home() + "/.config/ZB310ADriver/config/AppConfig.ini", QSettings::IniFormat);
        QCOMPARE(settings.value("language").toString(), QString("en"));

        // The new copy serves: a further start hands over to it.
        QProcess *again = start(driver(), {}, environment());
        QVERIFY(again->waitForFinished(10000));
        QCOMPARE(again->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(logText(logDir).contains("同名程序启动发来消息"), 5000);

        QVERIFY(processes->sendSignal(running.first(), driver(), platform::Processes::Signal::Terminate));
        QVERIFY(processes->waitForExit(running.first(), driver(), 10s));
    }
};

QTEST_GUILESS_MAIN(WatcherProcessTest)
#include "watcherprocesstest.moc"
