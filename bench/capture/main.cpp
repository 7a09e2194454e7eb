// zb310a-bench-capture [presses] [--bluetooth-only] [--restart-every N]
//
// Receiver path: the simulated mouse presses the back button (bound to Copy)
// on the simulated receiver, through the simulated filter driver, the
// receiver capture worker, the capture manager and the executor, until the
// first key event (Ctrl down) reaches the X server.
// Bluetooth path: "Xvfb mouse", listed as the product's Bluetooth mouse,
// presses the right button (bound to Copy) through the X server's grab, the
// Bluetooth back end, the capture manager and the executor, until Ctrl down
// reaches the X server.
// Both against one bare XTestFakeKeyEvent + XSync to the server.
// Another mouse: the XTest pointer presses the bound right button, until a
// window gets the press, with the grab (passed on at once) against without
// it (capture stopped).
// Every pair alternates press by press, so both sides see the same machine.
// Run it on a private X server:
//   tests/x11/x11-server.sh run -- build/bench/capture/zb310a-bench-capture
// (another mouse: the unbound middle button stands for the same press
// without capture, as restarting capture between presses would add its own
// cost).
#include "app/capture/kdevicehook.h"
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/device/kdevicewatcher.h"
#include "app/settings/kconfigcommon.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/inputdevices/inputdevices_sim.h"
#include "platform/services.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"
#include "sim/devicesimulator.h"
#include "tests/x11/rawrecorder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double median(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

void report(const char *name, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    std::printf("%-44s n=%zu  min %8.1f  median %8.1f  p99 %8.1f  max %8.1f  (us)\n", name, us.size(), us.front(),
                at(0.5), at(0.99), us.back());
}

class Listed : public platform::InputDeviceModel
{
public:
    void listInputDevices(QVector<platform::RawInputDevice> *out) const override
    {
        for (const char *name : {"xi:Xvfb mouse#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412",
                                 "xi:Virtual core XTEST pointer#VID_046D&PID_C077"}) {
            platform::RawInputDevice d;
            d.type = platform::RawInputDevice::Mouse;
            d.name = QString::fromLatin1(name);
            out->append(d);
        }
    }
};

// Runs the event loop (the capture manager and the hook live on it) until
// done() or 2 s.
bool spinUntil(const std::function<bool()> &done)
{
    const qint64 deadline = nowNs() + 2000000000LL;
    while (nowNs() < deadline) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        sched_yield();
    }
    return false;
}

// Drains the window's connection; true once its events are all read (the
// release of the last press included).
bool windowSettled(Display *desk)
{
    XSync(desk, False);
    bool any = false;
    while (XPending(desk)) {
        XEvent ev;
        XNextEvent(desk, &ev);
        any = true;
    }
    return !any;
}

// When the recorder read the first event of this type and detail, 0 when
// it has none.
qint64 firstNs(RawEventRecorder &recorder, RawEvent::Type type, int detail)
{
    for (const RawEvent &e : recorder.events())
        if (e.type == type && e.detail == detail)
            return e.receivedNs;
    return 0;
}

// Waits up to 2 s, without the event loop, for done().
bool waitFor(RawEventRecorder &recorder, const std::function<bool()> &done)
{
    const qint64 deadline = nowNs() + 2000000000LL;
    while (!done()) {
        if (nowNs() >= deadline)
            return false;
        recorder.waitForCount(recorder.events().size() + 1, 5);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QApplication app(argc, argv);
    int presses = 1000;
    bool bluetoothOnly = false; // for hunting rare losses on that path
    int restartEvery = 0;       // Bluetooth path: restart its back end before every Nth press
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--bluetooth-only") == 0)
            bluetoothOnly = true;
        else if (qstrcmp(argv[i], "--restart-every") == 0 && i + 1 < argc)
            restartEvery = std::max(1, atoi(argv[++i]));
        else
            presses = std::max(10, atoi(argv[i]));
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "needs DISPLAY (a private server: tests/x11/x11-server.sh run -- %s)\n", argv[0]);
        return 2;
    }

    platform::Services::install(platform::Services::simulatedProfile());
    sim::DeviceSimulator hardware;
    const quint32 rf = 0x5A310A01;
    hardware.addReceiver(rf);
    hardware.setSlot(0, rf);
    hardware.switchToSlot(0);
    hardware.attachToPlatform();

    QTemporaryDir dir;
    KConfigCommon config(dir.path(), QLocale::c());
    config.setKeyValueWithKeyType(9, 2, false); // back button: Copy
    config.setKeyValueWithKeyType(2, 2, false); // right button: Copy
    auto input = platform::createXTestInput(display);
    auto windows = platform::createLinuxWindows(display);
    auto desktop = platform::createLinuxDesktop(display);
    auto shell = platform::createLinuxShell(dir.filePath(QStringLiteral("autostart")));
    KWinSimulator::Environment env{input.get(), windows.get(), desktop.get(), shell.get(), dir.path(), dir.path()};
    KWinSimulator win(&config, env);
    KDeviceSimulator executor(&config, &win, *input, *desktop);
    KDeviceWatcher watcher;
    Listed listed;
    platform::SimInputDevices bluetoothList(&listed);
    KDeviceHookBle::Environment ble;
    ble.input = input.get();
    ble.devices = &bluetoothList;
    ble.bluetoothMice = [] { return 1; };
    KDeviceHook hook(&config, &watcher, KDeviceHookUSB::Environment(), ble);
    QObject::connect(&hook, &KDeviceHook::sigKeyDown, &executor, &KDeviceSimulator::onKeyDown);

    // The mice and a window on the whole screen, on a connection of their own.
    Display *desk = XOpenDisplay(display.constData());
    RawEventRecorder recorder;
    if (!desk || !recorder.start(display)) {
        std::fprintf(stderr, "cannot open %s\n", display.constData());
        return 2;
    }
    const int screen = DefaultScreen(desk);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    const Window window = XCreateWindow(desk, RootWindow(desk, screen), 0, 0, unsigned(DisplayWidth(desk, screen)),
                                        unsigned(DisplayHeight(desk, screen)), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(desk, window);
    XWarpPointer(desk, 0, window, 0, 0, 0, 0, 100, 100);
    XDevice *product = nullptr;
    int count = 0;
    XIDeviceInfo *info = XIQueryDevice(desk, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
        if (qstrcmp(info[i].name, "Xvfb mouse") == 0)
            product = XOpenDevice(desk, XID(info[i].deviceid));
    XIFreeDeviceInfo(info);
    const KeyCode f12 = XKeysymToKeycode(desk, XK_F12);
    const KeyCode ctrl = XKeysymToKeycode(desk, XK_Control_L);
    if (!product || !f12 || !ctrl) {
        std::fprintf(stderr, "no \"Xvfb mouse\" or no F12 on this server\n");
        return 2;
    }
    XSync(desk, False);

    // Every event of a round is awaited before the next round clears the
    // recorder: an event of the previous round read after the clear would
    // otherwise be taken for this round's (with a time before its start).
    const auto bareKey = [&]() -> double {
        recorder.clear();
        const qint64 start = nowNs();
        XTestFakeKeyEvent(desk, f12, True, CurrentTime);
        XSync(desk, False);
        qint64 downNs = 0;
        if (!waitFor(recorder, [&] { return (downNs = firstNs(recorder, RawEvent::KeyDown, f12)) != 0; }))
            return -1;
        XTestFakeKeyEvent(desk, f12, False, CurrentTime);
        XSync(desk, False);
        if (!waitFor(recorder, [&] { return firstNs(recorder, RawEvent::KeyUp, f12) != 0; }))
            return -1;
        return double(downNs - start) / 1000.0;
    };
    // Press to the bound function's Ctrl down; then the release, and the
    // round ends once the function's Ctrl up (and the button's release, when
    // the server sees the button) is recorded.
    const auto timedPress = [&](const std::function<void(bool)> &press, bool buttonSeen) -> double {
        recorder.clear();
        const qint64 start = nowNs();
        press(true);
        if (!spinUntil([&] { return firstNs(recorder, RawEvent::KeyDown, ctrl) != 0; }))
            return -1;
        const double us = double(firstNs(recorder, RawEvent::KeyDown, ctrl) - start) / 1000.0;
        press(false);
        if (!spinUntil([&] {
                return firstNs(recorder, RawEvent::KeyUp, ctrl) != 0
                    && (!buttonSeen || firstNs(recorder, RawEvent::ButtonUp, 3) != 0);
            }))
            return -1;
        return us;
    };
    // Press to the window's ButtonPress, then the release reaches it too.
    const auto toWindow = [&](unsigned button) -> double {
        const qint64 start = nowNs();
        XTestFakeButtonEvent(desk, button, True, CurrentTime);
        XFlush(desk);
        double us = -1;
        bool released = false;
        spinUntil([&] {
            while (XPending(desk)) {
                XEvent ev;
                XNextEvent(desk, &ev);
                if (ev.type == ButtonPress && us < 0)
                    us = double(nowNs() - start) / 1000.0;
                if (ev.type == ButtonRelease)
                    released = true;
            }
            if (us >= 0 && !released) {
                XTestFakeButtonEvent(desk, button, False, CurrentTime);
                XFlush(desk);
                released = true; // sent; its arrival is drained by the next round
            }
            return us >= 0;
        });
        return us;
    };

    // Receiver path.
    std::vector<double> receiverUs, bareUs;
    if (!hook.start(KDeviceHook::UsbHook)) {
        std::fprintf(stderr, "the receiver back end did not start\n");
        return 1;
    }
    config.setKeyValueWithKeyType(9, 2); // sends the masks to the running back end
    const auto receiverPress = [&](bool down) { hardware.setButtons(down ? 0x08 : 0); };
    timedPress(receiverPress, false); // warm-up
    for (int i = 0; i < (bluetoothOnly ? 0 : presses); ++i) {
        const double a = timedPress(receiverPress, false);
        const double b = bareKey();
        if (a < 0 || b < 0)
            return std::fprintf(stderr, "receiver path: an event did not arrive\n"), 1;
        receiverUs.push_back(a);
        bareUs.push_back(b);
    }

    // Bluetooth path.
    std::vector<double> bleUs, bareUs2;
    if (!hook.start(KDeviceHook::BleHook)) {
        std::fprintf(stderr, "the Bluetooth back end did not start\n");
        return 1;
    }
    config.setKeyValueWithKeyType(2, 2);
    const auto blePress = [&](bool down) {
        XTestFakeDeviceButtonEvent(desk, product, 3, down ? True : False, nullptr, 0, CurrentTime);
        XFlush(desk);
    };
    timedPress(blePress, true);
    for (int i = 0; i < presses; ++i) {
        if (restartEvery > 0 && i % restartEvery == 0 && !hook.start(KDeviceHook::BleHook))
            return std::fprintf(stderr, "the Bluetooth back end did not start again\n"), 1;
        const double a = timedPress(blePress, true);
        const double b = bareKey();
        if (a < 0 || b < 0)
            return std::fprintf(stderr, "Bluetooth path, press %d: %s did not arrive\n", i,
                                a < 0 ? "an event of the function" : "the bare key"), 1;
        bleUs.push_back(a);
        bareUs2.push_back(b);
    }

    // Another mouse: the bound right button (grabbed, passed on at once)
    // against the unbound middle button (never grabbed), to the window.
    std::vector<double> grabbedUs, freeUs;
    for (int i = 0; i < (bluetoothOnly ? 0 : presses); ++i) {
        const double a = toWindow(3);
        spinUntil([&] { return windowSettled(desk); });
        const double b = toWindow(2);
        spinUntil([&] { return windowSettled(desk); });
        if (a < 0 || b < 0)
            return std::fprintf(stderr, "another mouse: a press did not reach the window (%s)\n",
                                a < 0 ? "bound" : "unbound"), 1;
        grabbedUs.push_back(a);
        freeUs.push_back(b);
    }
    recorder.stop();
    XCloseDevice(desk, product);
    XCloseDisplay(desk);

    if (!bluetoothOnly) {
        report("receiver: press to Ctrl down", receiverUs);
        report("  bare XTestFakeKeyEvent + XSync", bareUs);
        std::printf("  median ratio: %.2f\n", median(receiverUs) / median(bareUs));
    }
    report("Bluetooth: press to Ctrl down", bleUs);
    report("  bare XTestFakeKeyEvent + XSync", bareUs2);
    std::printf("  median ratio: %.2f\n", median(bleUs) / median(bareUs2));
    if (bluetoothOnly)
        return 0;
    report("another mouse, bound button: press to window", grabbedUs);
    report("  unbound middle button, never grabbed", freeUs);
    std::printf("  median ratio: %.2f\n", median(grabbedUs) / median(freeUs));
    return 0;
}
