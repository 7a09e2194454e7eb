// Every bindable function carried out by the executor on a virtual X server
// with openbox: the input that reaches the server, the effect on a test
// window, the gamma ramp, the programs started, or the clear "not available"
// result where this desktop lacks what the function needs. The session and
// system buses are a private D-Bus of the test, and the desktop programs are
// stand-ins, so nothing reaches this machine's real desktop.
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/settings/kconfigcommon.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"
#include "tests/x11/fakeprograms.h"
#include "tests/x11/privatebus.h"
#include "tests/x11/rawrecorder.h"
#include "tests/x11/testwindow.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QtTest>

// From Xlib, whose macros (None, Status) would clash with the names here.
extern "C" unsigned long XStringToKeysym(const char *name);

using platform::ActionResult;

namespace {

// What a row checks besides the input that reached the server.
enum class Effect {
    None,
    Maximised,
    Minimised,
    ShowingDesktop,
    BrightnessUp,
    BrightnessDown,
    Magnifier,
    SoundPlayed,
    Opened,
    ProgramStarted,
};

// A screen locker on the test's private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int locks = 0;
public slots:
    void Lock() { ++locks; }
};

} // namespace

Q_DECLARE_METATYPE(Effect)
Q_DECLARE_METATYPE(ActionResult::Status)

class ExecutorX11Test : public QObject
{
    Q_OBJECT

private:
    QByteArray m_display;
    PrivateBus m_bus;
    FakePrograms m_programs;
    QTemporaryDir m_home;
    std::unique_ptr<KConfigCommon> m_config;
    std::unique_ptr<platform::Input> m_input;
    std::unique_ptr<platform::Windows> m_windows;
    std::unique_ptr<platform::Desktop> m_desktop;
    std::unique_ptr<platform::Shell> m_shell;
    std::unique_ptr<KWinSimulator> m_win;
    std::unique_ptr<KDeviceSimulator> m_executor;
    RawEventRecorder m_recorder;
    std::unique_ptr<TestWindow> m_window;
    std::optional<platform::GammaRamp> m_startRamp;

    // "Control_L down" -> "key 37 down" with the server's keycodes.
    QStringList expand(const QStringList &tokens)
    {
        QStringList lines;
        for (const QString &token : tokens) {
            if (token.startsWith(QLatin1String("button"))) {
                lines << token;
                continue;
            }
            const QStringList parts = token.split(QLatin1Char(' '));
            const int keycode = m_recorder.keycodeOf(XStringToKeysym(parts[0].toLatin1().constData()));
            lines << QStringLiteral("key %1 %2").arg(keycode).arg(parts[1]);
        }
        return lines;
    }

    static QStringList chord(const QStringList &keys)
    {
        QStringList tokens;
        for (const QString &k : keys)
            tokens << k + QStringLiteral(" down");
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            tokens << *it + QStringLiteral(" up");
        return tokens;
    }

    static QStringList clicks(int button, int times = 1)
    {
        QStringList tokens;
        for (int i = 0; i < times; ++i)
            tokens << QStringLiteral("button %1 down").arg(button) << QStringLiteral("button %1 up").arg(button);
        return tokens;
    }

    // The events that reached the server since the last call. A click on a
    // window that the window manager holds a passive grab on (to raise it)
    // is queued until the manager lets it through, after the recorder's
    // own end marker: wait for the count first.
    QStringList received(int expectedCount)
    {
        m_recorder.waitForCount(expectedCount, 3000);
        bool drained = false;
        const QStringList seen = RawEventRecorder::describe(m_recorder.drain(5000, &drained));
        if (!drained)
            return {QStringLiteral("(the recorder's end marker did not come back)")};
        return seen;
    }

    QString filePath(const QString &name) const { return m_home.filePath(QStringLiteral("files/") + name); }

private slots:
    void initTestCase()
    {
        m_display = qgetenv("DISPLAY");
        QVERIFY2(!m_display.isEmpty(), "runs on the virtual X server of its test fixture");
        QVERIFY(m_home.isValid());
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
        for (const char *program : {"xdg-open", "pw-play", "xzoom"})
            m_programs.add(QLatin1String(program));
        m_programs.prependToPath();
        QDir(m_home.path()).mkpath(QStringLiteral("files"));

        m_config = std::make_unique<KConfigCommon>(m_home.filePath(QStringLiteral("config")), QLocale(QLocale::English));
        m_input = platform::createXTestInput(m_display);
        m_windows = platform::createLinuxWindows(m_display);
        m_desktop = platform::createLinuxDesktop(m_display);
        m_shell = platform::createLinuxShell(m_home.filePath(QStringLiteral("autostart")));
        KWinSimulator::Environment env;
        env.input = m_input.get();
        env.windows = m_windows.get();
        env.desktop = m_desktop.get();
        env.shell = m_shell.get();
        env.programFolder = m_home.path();
        env.executablePath = m_home.filePath(QStringLiteral("ZB310ADriver"));
        m_win = std::make_unique<KWinSimulator>(m_config.get(), env);
        m_executor = std::make_unique<KDeviceSimulator>(m_config.get(), m_win.get(), *m_input, *m_desktop);
        connect(m_config.get(), &KConfigCommon::sigKeyValueChange, m_executor.get(), &KDeviceSimulator::onConfigChange);

        QVERIFY(m_recorder.start(m_display));
        m_startRamp = m_desktop->gammaRamp();
        QVERIFY(m_startRamp);
        // Xvfb starts with an arbitrary ramp: begin from the neutral one.
        QVERIFY(m_win->applyBrightness(KWinSimulator::kNeutralBrightness).ok());
    }

    void cleanupTestCase()
    {
        if (m_startRamp)
            m_desktop->setGammaRamp(*m_startRamp);
        m_recorder.stop();
    }

    void init()
    {
        m_window = std::make_unique<TestWindow>(m_display, QStringLiteral("test document"), QStringLiteral("ZbTestApp"),
                                                QRect(300, 200, 640, 480));
        QVERIFY(m_window->isValid());
        QVERIFY(m_window->waitUntil([this] { return m_window->wmState() == 1; }));
        QVERIFY(m_window->activate());
        const QRect rect = m_windows->windowRect(m_window->id());
        m_window->warpPointer(rect.center().x(), rect.center().y());
        m_recorder.drain();
        m_programs.clearCalls();
    }

    void cleanup()
    {
        if (m_windows->isShowingDesktop())
            m_windows->toggleShowingDesktop();
        m_window.reset();
        m_config->setBrightness(KWinSimulator::kNeutralBrightness);
    }

    void functions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<ActionResult::Status>("status");
        QTest::addColumn<Effect>("effect");

        const auto done = ActionResult::Done;
        const auto missing = ActionResult::NotAvailable;
        const QString ctrl = QStringLiteral("Control_L");
        auto row = [](const char *name, int code, const QStringList &input, ActionResult::Status status,
                      Effect effect = Effect::None, const QString &path = QString()) {
            QTest::newRow(name) << code << path << input << status << effect;
        };

        row("0 none", 0, {}, done);
        row("1 cut", 1, chord({ctrl, "x"}), done);
        row("2 copy", 2, chord({ctrl, "c"}), done);
        row("3 paste", 3, chord({ctrl, "v"}), done);
        row("4 find", 4, chord({ctrl, "f"}), done);
        row("5 select all", 5, chord({ctrl, "a"}), done);
        row("6 new", 6, chord({ctrl, "n"}), done);
        row("7 print", 7, chord({ctrl, "p"}), done);
        row("8 save", 8, chord({ctrl, "s"}), done);
        row("10 play/pause", 10, chord({"XF86AudioPlay"}), done);
        row("11 volume up", 11, chord({"XF86AudioRaiseVolume"}), done);
        row("12 volume down", 12, chord({"XF86AudioLowerVolume"}), done);
        row("13 brightness up", 13, {}, done, Effect::BrightnessUp);
        row("14 brightness down", 14, {}, done, Effect::BrightnessDown);
        row("15 mute", 15, chord({"XF86AudioMute"}), done);
        row("16 stop", 16, chord({"XF86AudioStop"}), done);
        row("21 click", 21, clicks(1), done);
        row("22 double click", 22, clicks(1, 2), done);
        row("23 triple click", 23, clicks(1, 3), done);
        row("24 right click", 24, clicks(3), done);
        row("25 right double click", 25, clicks(3, 2), done);
        row("26 menu key", 26, chord({"Menu"}), done);
        row("27 middle click", 27, clicks(2), done);
        row("28 forward", 28, clicks(9), done);
        row("29 back", 29, clicks(8), done);
        row("30 scroll up", 30, clicks(4), done);
        row("31 scroll down", 31, clicks(5), done);
        row("32 scroll left", 32, clicks(6), done);
        row("33 scroll right", 33, clicks(7), done);
        row("40 close window", 40, chord({"Alt_L", "F4"}), done);
        row("41 lock: no locker on this desktop", 41, {}, missing);
        row("42 show desktop", 42, {}, done, Effect::ShowingDesktop);
        row("43 start screen: no launcher, the Super key", 43, chord({"Super_L"}), done);
        row("44 run: no run dialog, Super+R", 44, chord({"Super_L", "r"}), done);
        row("45 zoom: the magnifier found on PATH", 45, {}, done, Effect::Magnifier);
        row("46 zoom in", 46, chord({ctrl, "equal"}), done);
        row("47 zoom out", 47, chord({ctrl, "minus"}), done);
        row("48 maximise", 48, {}, done, Effect::Maximised);
        row("49 minimise", 49, {}, done, Effect::Minimised);
        row("50 previous tab", 50, chord({ctrl, "Shift_L", "Tab"}), done);
        row("51 next tab", 51, chord({ctrl, "Tab"}), done);
        row("52 switch window", 52, chord({"Alt_L", "Tab"}), done);
        row("53 notifications: none, Super+A", 53, chord({"Super_L", "a"}), done);
        row("60 play sound", 60, {}, done, Effect::SoundPlayed, "ding; $(touch pwned).wav");
        row("61 launch program", 61, {}, done, Effect::ProgramStarted, "run me.sh");
        row("62 open file", 62, {}, done, Effect::Opened, "-report \"q1\".pdf");
        row("63 open folder", 63, {}, done, Effect::Opened, "my folder");
        row("61 never set: the empty path fails", 61, {}, ActionResult::Failed);
        row("62 missing file", 62, {}, ActionResult::Failed, Effect::None, "gone.pdf");
        row("101 speed: no action of its own", 101, {}, ActionResult::Failed);
    }
    void functions()
    {
        QFETCH(int, code);
        QFETCH(QString, path);
        QFETCH(QStringList, input);
        QFETCH(ActionResult::Status, status);
        QFETCH(Effect, effect);

        const platform::WindowId window = m_window->id();
        QString fullPath;
        if (!path.isEmpty()) {
            fullPath = filePath(path);
            if (code == 63) {
                QVERIFY(QDir().mkpath(fullPath));
            } else if (!path.startsWith(QLatin1String("gone"))) {
                QFile file(fullPath);
                QVERIFY(file.open(QIODevice::WriteOnly));
                if (code == 61) {
                    // The program records its start in a file beside it.
                    file.write("#!/bin/sh\ntouch \"$0.started\"\n");
                    file.setPermissions(file.permissions() | QFile::ExeOwner);
                }
            }
        }

        const ActionResult result = m_executor->performFunction(code, fullPath);
        QCOMPARE(result.status, status);
        if (status == ActionResult::NotAvailable)
            QVERIFY(!result.detail.isEmpty());

        QCOMPARE(received(input.size()), expand(input));

        switch (effect) {
        case Effect::None:
            break;
        case Effect::Maximised:
            QVERIFY(m_window->waitUntil([&] { return m_windows->isMaximized(window); }));
            break;
        case Effect::Minimised:
            QVERIFY(m_window->waitUntil([this] { return m_window->wmState() == 3; }));
            break;
        case Effect::ShowingDesktop:
            QVERIFY(m_window->waitUntil([&] { return m_windows->isShowingDesktop(); }));
            break;
        case Effect::BrightnessUp:
        case Effect::BrightnessDown: {
            const int level = KWinSimulator::kNeutralBrightness + (effect == Effect::BrightnessUp ? 4 : -4);
            QCOMPARE(m_config->getBrightness(), level);
            QCOMPARE(*m_desktop->gammaRamp(), KWinSimulator::brightnessRamp(quint16(level)));
            QVERIFY(m_win->applyBrightness(KWinSimulator::kNeutralBrightness).ok());
            break;
        }
        case Effect::Magnifier:
            QVERIFY(m_programs.waitForCalls(QStringLiteral("xzoom"), 1));
            break;
        case Effect::SoundPlayed:
            QVERIFY(m_programs.waitForCalls(QStringLiteral("pw-play"), 1));
            QCOMPARE(m_programs.calls(QStringLiteral("pw-play")).first(), QStringList{fullPath});
            QVERIFY(!QFileInfo::exists(QStringLiteral("pwned")));
            QVERIFY(!QFileInfo::exists(filePath(QStringLiteral("pwned"))));
            break;
        case Effect::Opened:
            QVERIFY(m_programs.waitForCalls(QStringLiteral("xdg-open"), 1));
            QCOMPARE(m_programs.calls(QStringLiteral("xdg-open")).first(), QStringList{fullPath});
            break;
        case Effect::ProgramStarted:
            QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(fullPath + QStringLiteral(".started")); }, 5000));
            break;
        }
    }

    // Maximise leaves the program's own window alone; minimise does not.
    void ownWindowIsNotMaximised()
    {
        TestWindow own(m_display, QStringLiteral("ZB310ADriver"), QStringLiteral("ZB310ADriver"),
                       QRect(100, 100, 400, 300));
        QVERIFY(own.waitUntil([&] { return own.wmState() == 1; }));
        QVERIFY(own.activate());
        QVERIFY(m_executor->performFunction(48).ok());
        QTest::qWait(200);
        QVERIFY(!m_windows->isMaximized(own.id()));
        QVERIFY(m_executor->performFunction(49).ok());
        QVERIFY(own.waitUntil([&] { return own.wmState() == 3; }));
    }

    // A locker on the session bus locks the session.
    void lockThroughScreenSaver()
    {
        FakeScreenSaver saver;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        const ActionResult result = m_executor->performFunction(41);
        bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        bus.unregisterObject(QStringLiteral("/ScreenSaver"));
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(saver.locks, 1);
    }

    // A captured value runs the function bound to its key type, and a
    // changed binding takes effect at once.
    void capturedValueRunsItsBinding_data()
    {
        QTest::addColumn<quint32>("captured");
        QTest::addColumn<int>("keyType");
        QTest::newRow("back button") << 8u << 9;
        QTest::newRow("wheel left") << 0x2FFu << 7;
        QTest::newRow("mute key") << 0x400000E2u << 27;
        QTest::newRow("left button runs LeftKey") << 1u << 1;
        QTest::newRow("two buttons at once run LeftKey") << 3u << 1;
        QTest::newRow("media release runs LeftKey") << 0x40000000u << 1;
    }
    void capturedValueRunsItsBinding()
    {
        QFETCH(quint32, captured);
        QFETCH(int, keyType);
        QVERIFY(m_config->setKeyValueWithKeyType(keyType, 2)); // Copy
        m_executor->onKeyDown(captured);
        QCOMPARE(received(4), expand(chord({"Control_L", "c"})));
        QVERIFY(m_config->setKeyValueWithKeyType(keyType, 24)); // Right click
        m_executor->onKeyDown(captured);
        QCOMPARE(received(2), expand(clicks(3)));
        QVERIFY(m_config->setKeyValueWithKeyType(keyType, 0));
        m_executor->onKeyDown(captured);
        QCOMPARE(received(0), QStringList());
    }

    // Every level from the neutral one up to the top and down to the
    // bottom, the ramp read back after each step.
    void brightnessSweep()
    {
        QCOMPARE(m_config->getBrightness(), KWinSimulator::kNeutralBrightness);
        int expected = KWinSimulator::kNeutralBrightness;
        for (int i = 0; i < 34; ++i) {
            QVERIFY(m_win->brightnessUp().ok());
            expected = qMin(expected + 4, KWinSimulator::kMaxBrightness);
            QCOMPARE(m_config->getBrightness(), expected);
            QCOMPARE(*m_desktop->gammaRamp(), KWinSimulator::brightnessRamp(quint16(expected)));
        }
        QCOMPARE(expected, 252);
        QCOMPARE(m_desktop->gammaRamp()->red[172], quint16(172 * 380));
        QCOMPARE(m_desktop->gammaRamp()->red[173], quint16(65535));
        for (int i = 0; i < 66; ++i) {
            QVERIFY(m_win->brightnessDown().ok());
            expected = qMax(expected - 4, KWinSimulator::kMinBrightness);
            QCOMPARE(m_config->getBrightness(), expected);
            QCOMPARE(*m_desktop->gammaRamp(), KWinSimulator::brightnessRamp(quint16(expected)));
        }
        QCOMPARE(expected, 4);
        QCOMPARE(m_desktop->gammaRamp()->green[255], quint16(255 * 132));
    }
};

QTEST_GUILESS_MAIN(ExecutorX11Test)
#include "executorx11test.moc"
