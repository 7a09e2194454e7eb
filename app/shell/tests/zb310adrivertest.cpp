// Runs the real program: log files, settings files, single instance.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class ZB310ADriverTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_exe;

    QString binDir() const { return m_root->path() + "/bin"; }
    QString home() const { return m_root->path() + "/home"; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", m_root->path() + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &locale = "C.UTF-8")
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        env.insert("LC_ALL", locale);
        process->setProcessEnvironment(env);
        process->start(m_exe, arguments);
        return process;
    }

    // Everything written to the hour's log files in folder.
    static QByteArray logText(const QString &folder)
    {
        QByteArray text;
        const auto files = QDir(folder).entryInfoList({"*.txt"}, QDir::Files, QDir::Name);
        for (const QFileInfo &info : files) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                text += f.readAll();
        }
        return text;
    }

    static bool waitForLog(const QString &folder, const QByteArray &needle, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (logText(folder).contains(needle))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(binDir()));
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(m_root->path() + "/run"));
        QFile(m_root->path() + "/run").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner);
        // A private copy, so its "Log" folder is the test's own.
        m_exe = binDir() + "/ZB310ADriver";
        QVERIFY(QFile::copy(QStringLiteral(ZB310A_DRIVER_EXE), m_exe));
    }

    void logsSettingsAndSingleInstance()
    {
        const QString logDir = binDir() + "/Log";
        auto first = start({"-d", "-scale1.5"});
        QVERIFY(first->waitForStarted());
        QVERIFY2(waitForLog(logDir, "[INFO] Load Language: true"), logText(logDir).constData());

        const QByteArray log = logText(logDir);
        const QRegularExpression line("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: \\S");
        for (const QByteArray &l : log.split('\n'))
            QVERIFY2(l.isEmpty() || line.match(QString::fromUtf8(l)).hasMatch(), l.constData());
        QVERIFY(log.contains(": [INFO] Add Font:"));
        QVERIFY(log.contains(": [Info] load en language"));
        QVERIFY(!log.contains("scale")); // "-scale" after "-d" is not examined

        QSettings app(home() + "/.config/ZB310ADriver/config/AppConfig.ini", QSettings::IniFormat);
        QCOMPARE(app.value("brightness").toInt(), 128);
        QCOMPARE(app.value("language").toString(), QString("en"));
        QSettings func(home() + "/.config/ZB310ADriver/config/DeviceFunction.ini", QSettings::IniFormat);
        QCOMPARE(func.value("MouseKeyNumber").toInt(), 5);
        QCOMPARE(func.value("Key_Mute", -1).toInt(), 0);

        // A second start hands over its identifier and leaves with 0.
        auto second = start({"-d", "-scale1.5"});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(waitForLog(logDir, ": [Info] 同名程序启动发来消息 ZB310ADriver1.0.3\n", 5000));
        QCOMPARE(first->state(), QProcess::Running);

        // A copy killed without cleaning up must not block the next start.
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        auto third = start({"-d"});
        QVERIFY(third->waitForStarted());
        // Up and serving once it has logged its start like the first copy did.
        QDeadlineTimer deadline(20000);
        while (logText(logDir).count("[INFO] Load Language: true") < 2 && !deadline.hasExpired())
            QTest::qWait(50);
        QCOMPARE(logText(logDir).count("[INFO] Load Language: true"), 2);
        QCOMPARE(third->state(), QProcess::Running);
        auto fourth = start({});
        QVERIFY(fourth->waitForFinished(10000));
        QCOMPARE(fourth->exitCode(), 0);
        QVERIFY(waitForLog(logDir, "[Info] 同名程序启动发来消息 ZB310ADriver1.0.3\n", 5000));
        QCOMPARE(logText(logDir).count("同名程序启动发来消息"), 2);
        third->terminate();
        QVERIFY(third->waitForFinished(5000));
    }

    void scaleBeforeLogGoesToDefaultOutput()
    {
        auto run = start({"-scale1.5", "-d"});
        QVERIFY(waitForLog(binDir() + "/Log", "[INFO] Load Language:"));
        run->terminate();
        QVERIFY(run->waitForFinished(5000));
        QVERIFY(run->readAllStandardError().contains("scale: 1.5"));
        QVERIFY(!logText(binDir() + "/Log").contains("scale"));
    }

    void chineseSystemComesUpInChinese()
    {
        // The language chosen in the last run does not survive a start.
        QDir().mkpath(home() + "/.config/ZB310ADriver/config");
        QFile ini(home() + "/.config/ZB310ADriver/config/AppConfig.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nlanguage=en\nbrightness=77\n");
        ini.close();
        auto run = start({"-d"}, "zh_CN.UTF-8");
        QVERIFY(waitForLog(binDir() + "/Log", "[INFO] Load Language: true"));
        // The store writes the file once the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(QSettings(ini.fileName(), QSettings::IniFormat).value("language").toString(),
                                  QString("zh"), 20000);
        run->terminate();
        QVERIFY(run->waitForFinished(5000));
        QVERIFY(logText(binDir() + "/Log").contains(": [Info] load zh language\n"));
        QSettings app(ini.fileName(), QSettings::IniFormat);
        QCOMPARE(app.value("brightness").toInt(), 77);
    }

    void simulatedHardware()
    {
        auto run = start({"-simulator", "-d"});
        QVERIFY(waitForLog(binDir() + "/Log", "[INFO] Load Language: true"));
        const QByteArray log = logText(binDir() + "/Log");
        QVERIFY(log.contains(": [Info] device simulator in use"));
        QVERIFY(log.contains(": receiver 0 plugged"));
        QCOMPARE(run->state(), QProcess::Running);
        run->terminate();
        QVERIFY(run->waitForFinished(5000));
    }

    // The end of a desktop session (SIGTERM), Ctrl+C (SIGINT) and a closed
    // terminal (SIGHUP) end the event loop: the program tears its objects
    // down, saves its settings and exits with 0.
    void quitsOnSignal_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("SIGTERM");
        QTest::newRow("SIGINT") << int(SIGINT) << QByteArray("SIGINT");
        QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("SIGHUP");
    }
    void quitsOnSignal()
    {
        QFETCH(int, signo);
        QFETCH(QByteArray, name);
        // The language written at start differs from the one on disk.
        QDir().mkpath(home() + "/.config/ZB310ADriver/config");
        QFile ini(home() + "/.config/ZB310ADriver/config/AppConfig.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nlanguage=en\nbrightness=77\n");
        ini.close();
        const QString logDir = binDir() + "/Log";
        auto run = start({"-simulator", "-d"}, "zh_CN.UTF-8");
        QVERIFY(waitForLog(logDir, "[INFO] Load Language: true"));
        QCOMPARE(run->state(), QProcess::Running);
        ::kill(pid_t(run->processId()), signo);
        QVERIFY(run->waitForFinished(10000));
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run->exitCode(), 0);

        const QByteArray log = logText(logDir);
        const int quitting = log.indexOf(": [Info] " + name + " received, quitting\n");
        QVERIFY2(quitting >= 0, log.constData());
        // Teardown after the loop: the device watcher and the simulated
        // receiver's open channels go.
        QVERIFY2(log.indexOf(": [INFO] ~KDeviceWatcher\n", quitting) > quitting, log.constData());
        QSettings app(ini.fileName(), QSettings::IniFormat);
        QCOMPARE(app.value("language").toString(), QString("zh"));
        QCOMPARE(app.value("brightness").toInt(), 77);
        QSettings func(home() + "/.config/ZB310ADriver/config/DeviceFunction.ini", QSettings::IniFormat);
        QCOMPARE(func.value("MouseKeyNumber").toInt(), 5);
    }

    void logFolderFallsBackToStateFolder()
    {
        // "Log" beside the executable cannot be a folder here.
        QFile blocker(binDir() + "/Log");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto run = start({"-d"});
        const QString stateLog = home() + "/.local/state/ZB310ADriver/Log";
        QVERIFY(waitForLog(stateLog, "[INFO] Load Language: true"));
        run->terminate();
        QVERIFY(run->waitForFinished(5000));
        const QByteArray err = run->readAllStandardError();
        QCOMPARE(err.count("writing them to"), 1);
    }
};

QTEST_GUILESS_MAIN(ZB310ADriverTest)
#include "zb310adrivertest.moc"
