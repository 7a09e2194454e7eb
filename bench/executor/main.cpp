// zb310a-bench-executor [values]
//
// A: KDeviceSimulator::onKeyDown() with a button bound to Copy, until the
//    fourth raw event (Ctrl up) reaches the X server.
// B: one bare XTestFakeKeyEvent (F12) + XSync on a connection of its own, until
//    its raw event reaches the server.
// Both are timed from the call to the moment the recorder (XInput2 raw
// events on the root window, its own connection and thread) reads the last
// event; A and B alternate, value by value, so both see the same machine.
// Run it on a private X server:
//   tests/x11/x11-server.sh run -- build/bench/executor/zb310a-bench-executor
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/settings/kconfigcommon.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"
#include "tests/x11/rawrecorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void report(const char *name, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    std::printf("%-34s n=%zu  min %7.1f  median %7.1f  p99 %7.1f  max %7.1f  (us)\n", name, us.size(), us.front(),
                at(0.5), at(0.99), us.back());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int values = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "needs DISPLAY (a private server: tests/x11/x11-server.sh run -- %s)\n", argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    KConfigCommon config(dir.path(), QLocale::c());
    config.setKeyValueWithKeyType(9, 2, false); // back button: Copy
    auto input = platform::createXTestInput(display);
    auto windows = platform::createLinuxWindows(display);
    auto desktop = platform::createLinuxDesktop(display);
    auto shell = platform::createLinuxShell(dir.filePath(QStringLiteral("autostart")));
    KWinSimulator::Environment env{input.get(), windows.get(), desktop.get(), shell.get(), dir.path(), dir.path()};
    KWinSimulator win(&config, env);
    KDeviceSimulator executor(&config, &win, *input, *desktop);

    Display *bare = XOpenDisplay(display.constData());
    RawEventRecorder recorder;
    if (!bare || !recorder.start(display)) {
        std::fprintf(stderr, "cannot open %s\n", display.constData());
        return 2;
    }
    // A key every layout has and no one acts on here.
    const KeyCode f13 = XKeysymToKeycode(bare, XK_F12);
    if (!f13) {
        std::fprintf(stderr, "the keyboard map has no F12\n");
        return 2;
    }

    std::vector<double> executorUs, bareUs;
    executor.onKeyDown(8); // warm-up: the connection and the key map
    recorder.waitForCount(4, 2000);
    for (int i = 0; i < values; ++i) {
        recorder.clear();
        qint64 start = nowNs();
        executor.onKeyDown(8);
        if (!recorder.waitForCount(4, 2000))
            return std::fprintf(stderr, "the executor's events did not arrive\n"), 1;
        executorUs.push_back(double(recorder.events()[3].receivedNs - start) / 1000.0);

        recorder.clear();
        start = nowNs();
        XTestFakeKeyEvent(bare, f13, True, CurrentTime);
        XSync(bare, False);
        if (!recorder.waitForCount(1, 2000))
            return std::fprintf(stderr, "the bare event did not arrive\n"), 1;
        bareUs.push_back(double(recorder.events()[0].receivedNs - start) / 1000.0);
        XTestFakeKeyEvent(bare, f13, False, CurrentTime);
        XSync(bare, False);
        recorder.waitForCount(2, 2000);
    }
    recorder.stop();
    XCloseDisplay(bare);

    report("executor: Copy, to Ctrl up", executorUs);
    report("bare XTestFakeKeyEvent + XSync", bareUs);
    std::sort(executorUs.begin(), executorUs.end());
    std::sort(bareUs.begin(), bareUs.end());
    std::printf("median ratio executor / bare: %.2f\n", executorUs[executorUs.size() / 2] / bareUs[bareUs.size() / 2]);
    return 0;
}
