// The Bluetooth capture back end on a virtual X server, through the capture
// manager and the executor as the program wires them. "Xvfb mouse" plays the
// product's Bluetooth mouse and the XTest pointer another mouse: the
// simulated input-device list names which is which. A test window on the
// whole screen shows what reaches the system; the raw recorder shows the
// keys the bound function sent.
#include "app/capture/kdevicehook.h"
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/device/kdevicewatcher.h"
#include "app/settings/kconfigcommon.h"
#include "platform/capture/buttoncapture.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/inputdevices/inputdevices_sim.h"
#include "platform/services.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"
#include "tests/x11/rawrecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#undef None
#undef Status
#undef Bool

namespace {

const QString kProductMouse =
    QStringLiteral("xi:Xvfb mouse#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412");
const QString kOtherMouse = QStringLiteral("xi:Virtual core XTEST pointer#VID_046D&PID_C077");

class ListedDevices : public platform::InputDeviceModel
{
public:
    QStringList mice;
    void listInputDevices(QVector<platform::RawInputDevice> *out) const override
    {
        for (const QString &name : mice) {
            platform::RawInputDevice d;
            d.type = platform::RawInputDevice::Mouse;
            d.name = name;
            out->append(d);
        }
    }
};

// A window over the whole screen on its own connection that records the
// buttons it receives, and the two mice that press them.
class Desk
{
public:
    explicit Desk(const QByteArray &name)
    {
        m_dpy = XOpenDisplay(name.constData());
        if (!m_dpy)
            return;
        const int screen = DefaultScreen(m_dpy);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
        m_window = XCreateWindow(m_dpy, RootWindow(m_dpy, screen), 0, 0, unsigned(DisplayWidth(m_dpy, screen)),
                                 unsigned(DisplayHeight(m_dpy, screen)), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(m_dpy, m_window);
        XWarpPointer(m_dpy, 0, m_window, 0, 0, 0, 0, 100, 100);
        int count = 0;
        XIDeviceInfo *info = XIQueryDevice(m_dpy, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            if (qstrcmp(info[i].name, "Xvfb mouse") == 0)
                m_productId = info[i].deviceid;
        XIFreeDeviceInfo(info);
        if (m_productId > 0)
            m_product = XOpenDevice(m_dpy, XID(m_productId));
        XSync(m_dpy, False);
    }
    ~Desk()
    {
        if (!m_dpy)
            return;
        if (m_product)
            XCloseDevice(m_dpy, m_product);
        XDestroyWindow(m_dpy, m_window);
        XCloseDisplay(m_dpy);
    }
    bool isValid() const { return m_dpy && m_product; }

    void press(bool product, int button, bool down)
    {
        if (product)
            XTestFakeDeviceButtonEvent(m_dpy, m_product, unsigned(button), down, nullptr, 0, CurrentTime);
        else
            XTestFakeButtonEvent(m_dpy, unsigned(button), down, CurrentTime);
        XFlush(m_dpy);
    }

    // "3 down", "3 up" as the window got them; processes Qt events meanwhile
    // (the hook reads its connection on the event loop).
    QStringList seen(int waitMs)
    {
        pump(waitMs);
        const QStringList out = m_seen;
        m_seen.clear();
        return out;
    }

    void pump(int waitMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            poll();
            QThread::msleep(2);
        }
    }

    // One pass: Qt events, then what the window got so far.
    void poll()
    {
        QCoreApplication::processEvents();
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            if (ev.type == ButtonPress || ev.type == ButtonRelease)
                m_seen << QStringLiteral("%1 %2").arg(ev.xbutton.button).arg(ev.type == ButtonPress ? "down" : "up");
        }
    }
    int count(const QString &what) const { return m_seen.count(what); }

private:
    Display *m_dpy = nullptr;
    unsigned long m_window = 0;
    int m_productId = 0;
    XDevice *m_product = nullptr;
    QStringList m_seen;
};

} // namespace

class BleCaptureX11Test : public QObject
{
    Q_OBJECT

    QByteArray m_display;
    QTemporaryDir m_home;
    ListedDevices m_devices;
    std::unique_ptr<platform::Input> m_input;
    std::unique_ptr<platform::Windows> m_windows;
    std::unique_ptr<platform::Desktop> m_desktop;
    std::unique_ptr<platform::Shell> m_shell;
    std::unique_ptr<KConfigCommon> m_config;
    std::unique_ptr<KWinSimulator> m_win;
    std::unique_ptr<KDeviceSimulator> m_executor;
    std::unique_ptr<KDeviceWatcher> m_watcher;
    std::unique_ptr<KDeviceHook> m_hook;
    std::unique_ptr<Desk> m_desk;
    RawEventRecorder m_recorder;
    int m_ctrl = 0;
    int m_c = 0;
    int m_v = 0;

    QStringList keys(const QVector<RawEvent> &events)
    {
        QStringList out;
        for (const RawEvent &e : events) {
            if (e.type != RawEvent::KeyDown && e.type != RawEvent::KeyUp)
                continue;
            const QString name = e.detail == m_ctrl ? QStringLiteral("ctrl")
                : e.detail == m_c                  ? QStringLiteral("c")
                : e.detail == m_v                  ? QStringLiteral("v")
                                                   : QString::number(e.detail);
            out << name + (e.type == RawEvent::KeyDown ? QStringLiteral("+") : QStringLiteral("-"));
        }
        return out;
    }

    void createHook()
    {
        KDeviceHookBle::Environment ble;
        ble.input = m_input.get();
        ble.devices = &platform::simulatedInputDevices();
        ble.bluetoothMice = [this] { return m_watcher->getDeviceConnect(false).value("bleMs").toInt(); };
        m_hook = std::make_unique<KDeviceHook>(m_config.get(), m_watcher.get(), KDeviceHookUSB::Environment(), ble);
        connect(m_hook.get(), &KDeviceHook::sigKeyDown, m_executor.get(), &KDeviceSimulator::onKeyDown);
    }

    static int openDescriptors() { return QDir(QStringLiteral("/proc/self/fd")).count(); }
    static int threads() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

private slots:
    void initTestCase()
    {
        m_display = qgetenv("DISPLAY");
        QVERIFY(!m_display.isEmpty());
        platform::Services::install(platform::Services::simulatedProfile());
        m_devices.mice = QStringList{kProductMouse, kOtherMouse};
        platform::simulatedInputDevices().setModel(&m_devices);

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
        m_watcher = std::make_unique<KDeviceWatcher>();

        QVERIFY(m_recorder.start(m_display));
        m_ctrl = m_recorder.keycodeOf(0xffe3); // Control_L
        m_c = m_recorder.keycodeOf('c');
        m_v = m_recorder.keycodeOf('v');
        m_desk = std::make_unique<Desk>(m_display);
        QVERIFY(m_desk->isValid());
        createHook();
    }

    void cleanupTestCase()
    {
        m_hook.reset();
        m_desk.reset();
        m_recorder.stop();
        platform::simulatedInputDevices().setModel(nullptr);
    }

    void init()
    {
        m_devices.mice = QStringList{kProductMouse, kOtherMouse};
        m_config->setKeyValueWithKeyType(2, 2);  // RightKey: Copy
        m_config->setKeyValueWithKeyType(3, 0);  // MiddleKey: nothing
        QVERIFY(m_hook->startHookFromWatcher());
        QCOMPARE(m_hook->hookState(), 2);
        m_desk->seen(20);
        m_recorder.drain();
    }

    void presses_data()
    {
        QTest::addColumn<QString>("script"); // p/o: product or other mouse; button; d/u
        QTest::addColumn<bool>("otherListed");
        QTest::addColumn<int>("middleBinding");
        QTest::addColumn<QStringList>("windowSees");
        QTest::addColumn<QStringList>("keysSent");

        const QStringList copy{"ctrl+", "c+", "c-", "ctrl-"};
        const QStringList paste{"ctrl+", "v+", "v-", "ctrl-"};
        // Its release is swallowed too, and nothing is replayed for it.
        QTest::newRow("bound button on the product's mouse runs its function")
            << "p3d p3u" << true << 0 << QStringList{} << copy;
        QTest::newRow("bound button on another mouse reaches the window at once")
            << "o3d o3u" << true << 0 << QStringList{"3 down", "3 up"} << QStringList{};
        QTest::newRow("unbound button of the product's mouse passes")
            << "p2d p2u" << true << 0 << QStringList{"2 down", "2 up"} << QStringList{};
        QTest::newRow("two bound buttons held together on the product's mouse")
            << "p3d p2d p2u p3u" << true << 3 << QStringList{} << copy + paste;
        // Replayed as one press and release: the swallowed release adds nothing.
        QTest::newRow("bound button on a mouse of unknown source is replayed")
            << "o3d o3u" << false << 0 << QStringList{"3 down", "3 up"} << QStringList{};
        // ("Xvfb mouse" has three buttons: the wheel is not played here.)
        QTest::newRow("left button is never taken")
            << "p1d p1u" << true << 0 << QStringList{"1 down", "1 up"} << QStringList{};
    }

    void presses()
    {
        QFETCH(QString, script);
        QFETCH(bool, otherListed);
        QFETCH(int, middleBinding);
        QFETCH(QStringList, windowSees);
        QFETCH(QStringList, keysSent);
        if (!otherListed) {
            m_devices.mice = QStringList{kProductMouse};
            QVERIFY(m_hook->startHookFromWatcher()); // a device change reads the list again
        }
        m_config->setKeyValueWithKeyType(3, middleBinding);
        for (const QString &step : script.split(' ')) {
            m_desk->press(step[0] == 'p', step.mid(1, 1).toInt(), step.endsWith('d'));
            m_desk->pump(5);
        }
        // Past the worker's confirmation window.
        QCOMPARE(m_desk->seen(400), windowSees);
        QCOMPARE(keys(m_recorder.drain()), keysSent);
    }

    void ownSynthesisedClicksPass()
    {
        QVERIFY(m_input->send({platform::InputEvent::mouse(platform::MouseFlag::RightDown | platform::MouseFlag::RightUp)})
                    .ok());
        QCOMPARE(m_desk->seen(300), (QStringList{"3 down", "3 up"}));
        QCOMPARE(keys(m_recorder.drain()), QStringList{});
    }

    void changedBindingAppliesToTheNextPress()
    {
        m_config->setKeyValueWithKeyType(2, 0);
        m_desk->press(true, 3, true);
        m_desk->press(true, 3, false);
        QCOMPARE(m_desk->seen(300), (QStringList{"3 down", "3 up"}));
        m_config->setKeyValueWithKeyType(2, 2);
        m_desk->press(true, 3, true);
        m_desk->press(true, 3, false);
        QCOMPARE(m_desk->seen(300), QStringList{});
        QCOMPARE(keys(m_recorder.drain()), (QStringList{"ctrl+", "c+", "c-", "ctrl-"}));
    }

    // Presses as fast as the previous one settles, with the back end
    // restarted among them: each press runs its function once or reaches
    // the window once, and none waits more than 2 s for either.
    void everyPressAccountedFor_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("restartEvery"); // 0: never
        // "between" two presses; "pressed": right after a press, before the
        // hook read it; "stopped": stopped right after a press, started
        // again once the press had its outcome.
        QTest::addColumn<QString>("restartAt");
        QTest::addColumn<bool>("otherMouseToo"); // every second press from the other mouse

        QTest::newRow("at pace") << 400 << 0 << "between" << false;
        QTest::newRow("restarts between presses") << 120 << 3 << "between" << true;
        QTest::newRow("restarts while a press waits for its answer") << 120 << 2 << "pressed" << true;
        QTest::newRow("stopped while a press waits for its answer") << 30 << 1 << "stopped" << true;
    }

    void everyPressAccountedFor()
    {
        QFETCH(int, presses);
        QFETCH(int, restartEvery);
        QFETCH(QString, restartAt);
        QFETCH(bool, otherMouseToo);
        m_recorder.drain();
        m_desk->seen(0);
        const auto functionsRun = [this] {
            int n = 0;
            for (const RawEvent &e : m_recorder.events())
                n += e.type == RawEvent::KeyDown && e.detail == m_ctrl;
            return n;
        };
        const auto outcomes = [&] { return functionsRun() + m_desk->count(QStringLiteral("3 down")); };
        const auto restart = [this] { return m_hook->start(KDeviceHook::BleHook); };

        int productPresses = 0;
        for (int i = 0; i < presses; ++i) {
            const bool product = !otherMouseToo || i % 2 == 0;
            productPresses += product;
            const bool restartNow = restartEvery > 0 && i % restartEvery == 0;
            if (restartNow && restartAt == QLatin1String("between"))
                QVERIFY(restart());
            const int before = outcomes();
            m_desk->press(product, 3, true);
            if (restartNow && restartAt == QLatin1String("pressed"))
                QVERIFY(restart());
            if (restartNow && restartAt == QLatin1String("stopped"))
                QVERIFY(m_hook->stop());
            QElapsedTimer waited;
            waited.start();
            while (outcomes() == before && waited.elapsed() < 2000) {
                m_desk->poll();
                QThread::usleep(200);
            }
            QVERIFY2(outcomes() > before,
                     qPrintable(QStringLiteral("press %1 (%2 mouse) neither ran its function nor reached the window")
                                    .arg(i)
                                    .arg(product ? "product's" : "other")));
            m_desk->press(product, 3, false);
            if (restartNow && restartAt == QLatin1String("stopped"))
                QVERIFY(m_hook->startHookFromWatcher());
        }
        m_desk->pump(300);
        const int functions = functionsRun();
        const int reached = m_desk->count(QStringLiteral("3 down"));
        QCOMPARE(functions + reached, presses);
        QVERIFY(functions <= productPresses); // the other mouse never runs it
        QCOMPARE(m_desk->count(QStringLiteral("3 up")), reached);
        const QStringList sent = keys(m_recorder.drain());
        QCOMPARE(sent.count(QStringLiteral("ctrl-")), functions);
        QCOMPARE(sent.count(QStringLiteral("c+")), functions);
        m_desk->seen(0);
    }

    void stopAndRestartLeaveNothingBehind()
    {
        const int fds = openDescriptors();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(m_hook->stop());
            QCOMPARE(m_hook->hookState(), 0);
            // No grab: the bound button reaches the window.
            m_desk->press(true, 3, true);
            m_desk->press(true, 3, false);
            QCOMPARE(m_desk->seen(200), (QStringList{"3 down", "3 up"}));
            QVERIFY(m_hook->startHookFromWatcher());
            m_desk->press(true, 3, true);
            m_desk->press(true, 3, false);
            QCOMPARE(m_desk->seen(200), QStringList{});
        }
        QCOMPARE(openDescriptors(), fds);
        m_recorder.drain();

        // The whole manager goes with its worker thread and connections.
        m_hook.reset();
        const int threadsWithout = threads();
        const int fdsWithout = openDescriptors();
        createHook();
        QVERIFY(m_hook->startHookFromWatcher());
        QCOMPARE(threads(), threadsWithout + 1);
        m_hook.reset();
        QCOMPARE(threads(), threadsWithout);
        QCOMPARE(openDescriptors(), fdsWithout);
        m_desk->press(true, 3, true);
        m_desk->press(true, 3, false);
        QCOMPARE(m_desk->seen(200), (QStringList{"3 down", "3 up"}));
        createHook();
    }
};

QTEST_MAIN(BleCaptureX11Test)
#include "blecapturex11test.moc"
