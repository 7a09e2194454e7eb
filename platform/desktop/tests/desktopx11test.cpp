// The Linux desktop service on a virtual X server: pointer speed and gamma
// ramps round-trip; with a private D-Bus and stand-in programs, the session
// services are found or reported as missing.
#include "platform/desktop/desktop.h"
#include "tests/x11/fakeprograms.h"
#include "tests/x11/privatebus.h"

#include <QtTest>

using platform::ActionResult;

class DesktopX11Test : public QObject
{
    Q_OBJECT

private:
    QByteArray m_display;
    PrivateBus m_bus;
    FakePrograms m_programs;
    std::unique_ptr<platform::Desktop> m_desktop;

private slots:
    void initTestCase()
    {
        m_display = qgetenv("DISPLAY");
        QVERIFY2(!m_display.isEmpty(), "runs on the virtual X server of its test fixture");
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
        m_programs.prependToPath();
        m_desktop = platform::createLinuxDesktop(m_display);
    }

    void pointerSpeedRoundTrips()
    {
        const std::optional<int> start = m_desktop->pointerSpeed();
        QVERIFY(start);
        for (int level = 1; level <= 20; ++level) {
            QVERIFY(m_desktop->setPointerSpeed(level));
            QCOMPARE(m_desktop->pointerSpeed(), std::optional<int>(level));
        }
        QVERIFY(m_desktop->setPointerSpeed(7));
        QVERIFY(!m_desktop->setPointerSpeed(0));
        QVERIFY(!m_desktop->setPointerSpeed(21));
        QCOMPARE(m_desktop->pointerSpeed(), std::optional<int>(7));
        QVERIFY(m_desktop->setPointerSpeed(*start));
    }

    void gammaRoundTrips()
    {
        const std::optional<platform::GammaRamp> start = m_desktop->gammaRamp();
        QVERIFY(start);
        platform::GammaRamp ramp;
        for (size_t i = 0; i < 256; ++i) {
            ramp.red[i] = quint16(i * 200);
            ramp.green[i] = quint16(i * 100);
            ramp.blue[i] = quint16(65535 - i * 256);
        }
        QVERIFY(m_desktop->setGammaRamp(ramp).ok());
        QCOMPARE(*m_desktop->gammaRamp(), ramp);
        QVERIFY(m_desktop->setGammaRamp(*start).ok());
        QCOMPARE(*m_desktop->gammaRamp(), *start);
    }

    void sessionServicesMissing()
    {
        for (const auto &[name, result] : std::initializer_list<std::pair<const char *, ActionResult>>{
                 {"lock", m_desktop->lockSession()},
                 {"magnifier", m_desktop->toggleMagnifier()},
                 {"launcher", m_desktop->showLauncher()},
                 {"run dialog", m_desktop->showRunDialog()},
                 {"notifications", m_desktop->toggleNotifications()}}) {
            QVERIFY2(result.status == ActionResult::NotAvailable, name);
            QVERIFY2(!result.detail.isEmpty(), name);
        }
    }

    void magnifierProgramOnPath()
    {
        m_programs.add(QStringLiteral("kmag"));
        QVERIFY(m_desktop->toggleMagnifier().ok());
        QVERIFY(m_programs.waitForCalls(QStringLiteral("kmag"), 1));
    }

    void noDisplay()
    {
        auto desktop = platform::createLinuxDesktop(":" + QByteArray::number(9000 + QCoreApplication::applicationPid() % 900));
        QCOMPARE(desktop->setGammaRamp(platform::GammaRamp()).status, ActionResult::NotAvailable);
        QVERIFY(!desktop->gammaRamp());
        QVERIFY(!desktop->pointerSpeed());
        QVERIFY(!desktop->setPointerSpeed(10));
    }
};

QTEST_GUILESS_MAIN(DesktopX11Test)
#include "desktopx11test.moc"
