// Button remapping end to end in the real program on its simulated hardware
// (-simulator), scripted from outside with zb310a-sim as a user would: a
// bound receiver button runs its function at the X server and never reaches
// the system, an unbound one passes, and a Bluetooth mouse of the family
// coming and going moves capture to the Bluetooth back end and back.
#include "tests/x11/rawrecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class RemappingE2ETest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QProcess m_program;
    QByteArray m_output;
    RawEventRecorder m_recorder;
    int m_ctrl = 0;
    int m_c = 0;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_root.filePath("home/.config"));
        env.insert("XDG_RUNTIME_DIR", m_root.filePath("run"));
        env.insert("TMPDIR", m_root.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    QByteArray sim(const QString &command)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral(ZB310A_SIM_EXE),
                   QStringList{QStringLiteral("--name"), QStringLiteral("zb310a-demo")} + command.split(' '));
        if (!tool.waitForFinished(10000))
            return "timed out";
        return tool.readAllStandardOutput().trimmed();
    }

    // Waits until the program has logged needle `count` times in all.
    bool waitForLog(const QByteArray &needle, int count = 1, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            m_program.waitForReadyRead(50);
            m_output += m_program.readAll();
            if (m_output.count(needle) >= count)
                return true;
            if (m_program.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    QStringList keysSince(int waitMs)
    {
        QTest::qWait(waitMs);
        QStringList out;
        for (const RawEvent &e : m_recorder.drain()) {
            if (e.type != RawEvent::KeyDown && e.type != RawEvent::KeyUp)
                continue;
            const QString name = e.detail == m_ctrl ? QStringLiteral("ctrl")
                : e.detail == m_c                  ? QStringLiteral("c")
                                                   : QString::number(e.detail);
            out << name + (e.type == RawEvent::KeyDown ? QStringLiteral("+") : QStringLiteral("-"));
        }
        return out;
    }

    // Clicks button bits on the receiver's mouse; returns the keys that
    // reached the X server and the mouse reports the system got.
    void click(int bits, QStringList *keys, QByteArray *systemReports)
    {
        QCOMPARE(sim(QStringLiteral("system-reports 0")).isEmpty(), false); // forget earlier reports
        QCOMPARE(sim(QStringLiteral("click %1").arg(bits)), QByteArray("ok"));
        *keys = keysSince(300);
        *systemReports = sim(QStringLiteral("system-reports 0")).replace('\n', ' ');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        for (const char *dir : {"home/.config/ZB310ADriver/config", "run", "tmp"})
            QVERIFY(QDir().mkpath(m_root.filePath(dir)));
        QFile::setPermissions(m_root.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The back button is bound to Copy (function 2), everything else to nothing.
        QFile config(m_root.filePath("home/.config/ZB310ADriver/config/DeviceFunction.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[General]\nBackKey=2\n");
        config.close();

        QVERIFY(m_recorder.start(qgetenv("DISPLAY")));
        m_ctrl = m_recorder.keycodeOf(0xffe3); // Control_L
        m_c = m_recorder.keycodeOf('c');

        m_program.setProcessEnvironment(environment());
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QStringLiteral(ZB310A_DRIVER_EXE), {QStringLiteral("-simulator")});
        QVERIFY2(waitForLog("[INFO] KDeviceHook ConfigChange Hook: type:-1 value:0"), m_output.constData());
        QVERIFY(m_output.contains("[INFO] ***** KDeviceHookUSB Start Hook: true"));
        QVERIFY(!m_output.contains("[Error] start hook from watcher!"));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            QVERIFY(m_program.waitForFinished(15000));
            m_output += m_program.readAll();
            // Capture is stopped on the way out.
            QVERIFY2(m_output.contains("[INFO] KDeviceHookUSB Stop Hook end"), m_output.right(2000).constData());
        }
        m_recorder.stop();
    }

    void receiverButtons()
    {
        QStringList keys;
        QByteArray reports;
        click(8, &keys, &reports);
        QCOMPARE(keys, (QStringList{"ctrl+", "c+", "c-", "ctrl-"}));
        QCOMPARE(reports, QByteArray("00000000000000 00000000000000")); // the system never saw the button
        QVERIFY(waitForLog("[INFO] KDeviceHookUsbWork receive data:"));

        click(2, &keys, &reports);
        QCOMPARE(keys, QStringList{});
        QCOMPARE(reports, QByteArray("02000000000000 00000000000000"));
    }

    void bluetoothMouseTakesOverAndGivesBack()
    {
        QCOMPARE(sim(QStringLiteral("bt-add mouse 0x000e 0x3412 le")), QByteArray("bluetooth 0"));
        QVERIFY2(waitForLog("[INFO] KBLEMsgHook start"), m_output.right(3000).constData());
        QVERIFY(waitForLog("[INFO] KDeviceHookUSB Stop Hook end"));
        // The receiver back end is off: its button reaches the system.
        QStringList keys;
        QByteArray reports;
        click(8, &keys, &reports);
        QCOMPARE(keys, QStringList{});
        QCOMPARE(reports, QByteArray("08000000000000 00000000000000"));

        QCOMPARE(sim(QStringLiteral("bt-present 0 0")), QByteArray("ok"));
        QVERIFY(waitForLog("[INFO] KBLEMsgHook stop"));
        QVERIFY(waitForLog("[INFO] ***** KDeviceHookUSB Start Hook: true", 2));
        QVERIFY(waitForLog("[INFO] KDeviceHook ConfigChange Hook: type:-1 value:0", 3));
        click(8, &keys, &reports);
        QCOMPARE(keys, (QStringList{"ctrl+", "c+", "c-", "ctrl-"}));
        QCOMPARE(reports, QByteArray("00000000000000 00000000000000"));
    }
};

QTEST_GUILESS_MAIN(RemappingE2ETest)
#include "remappinge2etest.moc"
