// The demo mode's receiver capture path, without hardware: the embedded
// simulator scripted from outside with zb310a-sim, its receiver's reports
// through the simulated filter driver, and the receiver capture back end on
// the simulated driver link.
#include "app/capture/kdevicehookusb.h"
#include "app/shell/demodevices.h"
#include "driver/core/vlusbioctl.h"
#include "platform/hid/hid.h"
#include "platform/services.h"
#include "sim/devicesimulator.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class DemoCaptureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_socketDir;

    // Runs "zb310a-sim --name zb310a-demo COMMAND..." as a user would, and
    // serves the demo's control socket meanwhile.
    QByteArray script(const QStringList &command)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_socketDir.path());
        tool.setProcessEnvironment(env);
        QSignalSpy finished(&tool, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        tool.start(QStringLiteral(ZB310A_SIM_EXE),
                   QStringList{QStringLiteral("--name"), QString::fromLatin1(DemoDevices::kControlName)} + command);
        if (!finished.wait(10000))
            return "timed out";
        return tool.readAllStandardOutput().trimmed();
    }

    // The next report of the receiver's mouse collection, as the system gets it.
    static QByteArray nextReport(platform::HidDevice &mouse)
    {
        quint8 buffer[64];
        const int n = mouse.read(buffer, sizeof buffer);
        return QByteArray(reinterpret_cast<char *>(buffer), qMax(n, 0)).toHex();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The control socket goes to a folder of this test (a running demo
        // keeps its own).
        QVERIFY(m_socketDir.isValid());
        qRegisterMetaType<QProcess::ExitStatus>();
        qputenv("TMPDIR", m_socketDir.path().toLocal8Bit());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[Info\\] device simulator in use; script it with")));
        DemoDevices::install();
    }

    void boundButtonIsCapturedFromTheSimulator()
    {
        const QString mousePath =
            DemoDevices::install()->simulator()->receiverPaths(0).value(sim::DeviceSimulator::MouseCollection);
        const platform::HidHandle mouse = platform::hid().open(mousePath, platform::HidAccess::Read);
        QVERIFY(mouse);

        KDeviceHookUSB hook; // on the driver link of the process, as the program makes it
        QSignalSpy keys(&hook, &KHookBase::sigKeyDown);
        QVERIFY(hook.start());
        QVERIFY(hook.setButtonMask(VL_BUTTON_MASK_BACK));

        QCOMPARE(script({QStringLiteral("click"), QStringLiteral("8")}), QByteArray("ok"));
        QTRY_COMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).value<ulong>(), ulong(VL_CAPTURE_BACK));
        // The system never sees the bound button.
        QCOMPARE(nextReport(*mouse), QByteArray("00000000000000"));
        QCOMPARE(nextReport(*mouse), QByteArray("00000000000000"));

        // An unbound button passes to the system and is not captured.
        QCOMPARE(script({QStringLiteral("click"), QStringLiteral("2")}), QByteArray("ok"));
        QCOMPARE(nextReport(*mouse), QByteArray("02000000000000"));
        QCOMPARE(nextReport(*mouse), QByteArray("00000000000000"));
        QTest::qWait(50);
        QCOMPARE(keys.size(), 1);

        // Once capture stops, the bound button reaches the system again.
        QVERIFY(hook.stop());
        QCOMPARE(script({QStringLiteral("click"), QStringLiteral("8")}), QByteArray("ok"));
        QCOMPARE(nextReport(*mouse), QByteArray("08000000000000"));
        QCOMPARE(keys.size(), 1);
    }
};

QTEST_GUILESS_MAIN(DemoCaptureTest)
#include "democapturetest.moc"
