#include "tests/e2e/support/switchingscenario.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace e2e {

namespace {

constexpr quint32 kRfA = 0x11111111;
constexpr quint32 kRfB = 0x22222222;
constexpr int kStartMs = 60000; // programs up and partners found on the LAN

QString driverPath()
{
    return qEnvironmentVariable("ZB310A_DRIVER");
}

QString clipTool()
{
    return qEnvironmentVariable("ZB310A_CLIP_TOOL");
}

} // namespace

SwitchingScenario::SwitchingScenario() : shared_(QStringLiteral("/tmp/zb310a-switching-XXXXXX")) {}

SwitchingScenario::~SwitchingScenario()
{
    for (Side &s : sides_) {
        if (s.x) {
            XCloseDisplay(s.x);
        }
    }
}

qint64 SwitchingScenario::nowNs() const
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString SwitchingScenario::controlPath(Side &side) const
{
    // The demo mode's control socket, in that computer's TMPDIR.
    return side.computer->home() + QStringLiteral("/tmp/zb310a-demo");
}

QString SwitchingScenario::command(Side &side, const QString &line, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(controlPath(side));
    if (!socket.waitForConnected(timeoutMs)) {
        return QStringLiteral("error: no program");
    }
    socket.write(line.toUtf8() + '\n');
    socket.flush();
    QByteArray reply;
    QDeadlineTimer deadline(timeoutMs);
    while (!reply.endsWith("\n\n")) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            return QStringLiteral("error: no reply");
        }
        reply += socket.readAll();
    }
    return QString::fromUtf8(reply.left(reply.size() - 2));
}

QJsonObject SwitchingScenario::state(Side &side)
{
    return QJsonDocument::fromJson(command(side, QStringLiteral("app state")).toUtf8()).object();
}

bool SwitchingScenario::waitForState(Side &side, const std::function<bool(const QJsonObject &)> &ready, int timeoutMs)
{
    return QTest::qWaitFor([&]() { return ready(state(side)); }, timeoutMs);
}

QString SwitchingScenario::mouseMatrix(Side &servingSide)
{
    const QString status = command(servingSide, QStringLiteral("status"));
    const int at = status.indexOf(QStringLiteral("matrix "));
    if (at < 0) {
        return QString();
    }
    return status.mid(at + 7, 17).remove(QLatin1Char(' '));
}

bool SwitchingScenario::startDriver(Side &side, const QStringList &environment)
{
    // The log goes to the test's output through the program's standard output.
    const QString line = QStringLiteral("exec env %1 '%2' -simulator 2>&1").arg(environment.join(QLatin1Char(' ')), driverPath());
    side.driver = side.computer->run(QStringLiteral("ZB310ADriver"), QStringLiteral("/bin/sh"), {"-c", line});
    return side.driver->started()
        && QTest::qWaitFor([&]() { return state(side).value("online").toBool(); }, kStartMs);
}

bool SwitchingScenario::openDisplay(Side &side)
{
    // Xlib tries the abstract socket of the display number first, in the
    // network namespace of the caller: outside the computer another server
    // may answer to that number. This thread connects from inside.
    const int here = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = open(QStringLiteral("/var/run/netns/%1").arg(side.netns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (here >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0) {
        side.x = XOpenDisplay(side.computer->display().toLatin1().constData());
        if (setns(here, CLONE_NEWNET) != 0) {
            qFatal("cannot return to this process's network namespace");
        }
    }
    for (int fd : {here, there}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (!side.x) {
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(side.x, &event, &error, &major, &minor) || !XFixesQueryExtension(side.x, &side.xfixesEvent, &error)) {
        return false;
    }
    side.clipboardAtom = XInternAtom(side.x, "CLIPBOARD", False);
    XFixesSelectSelectionInput(side.x, DefaultRootWindow(side.x), side.clipboardAtom, XFixesSetSelectionOwnerNotifyMask);
    XSync(side.x, False);
    return true;
}

bool SwitchingScenario::start()
{
    const Network network = Network::fromEnvironment();
    if (network.hosts.size() < 2) {
        error_ = QStringLiteral("needs two namespace hosts");
        return false;
    }
    if (!QFileInfo(driverPath()).isExecutable() || !QFileInfo(clipTool()).isExecutable()) {
        error_ = QStringLiteral("ZB310A_DRIVER and ZB310A_CLIP_TOOL must name ZB310ADriver and zb310a-clip");
        return false;
    }
    if (!shared_.isValid()) {
        error_ = QStringLiteral("no shared folder");
        return false;
    }
    sides_.resize(2);
    for (int i = 0; i < 2; ++i) {
        Side &s = side(i);
        s.computer = std::make_unique<Computer>(QString(QChar('A' + i)), network.hosts[i], network.addresses[i]);
        s.netns = network.hosts[i];
        if (!s.computer->start() || !openDisplay(s)) {
            error_ = s.computer->error() + QStringLiteral(" (display of %1)").arg(s.computer->name());
            return false;
        }
    }
    // The mouse's socket lies in a folder both namespaces see.
    const QString mouse = shared_.path() + QStringLiteral("/mouse");
    const QString rfA = QStringLiteral("0x%1").arg(kRfA, 0, 16);
    const QString rfB = QStringLiteral("0x%1").arg(kRfB, 0, 16);
    if (!startDriver(side(0), {"ZB310A_SIM_RF=" + rfA, "ZB310A_SIM_MOUSE_SLOTS=" + rfA + "," + rfB,
                               "ZB310A_SIM_SHARE_MOUSE=" + mouse})
        || !waitForState(side(0), [](const QJsonObject &s) { return s.value("array") == "0001"; }, kStartMs)) {
        error_ = QStringLiteral("A's program did not read the mouse");
        return false;
    }
    if (!startDriver(side(1), {"ZB310A_SIM_RF=" + rfB, "ZB310A_SIM_JOIN_MOUSE=" + mouse})) {
        error_ = QStringLiteral("B's program did not open its receiver");
        return false;
    }
    for (Side &s : sides_) {
        if (command(s, QStringLiteral("app sharing on")) != QLatin1String("ok")) {
            error_ = s.computer->name() + QStringLiteral(": clipboard sharing did not start");
            return false;
        }
        s.setter = s.computer->run(QStringLiteral("set"), clipTool(), {"set"});
    }
    // Both list both computers: they found each other and agree on the array.
    for (Side &s : sides_) {
        if (!waitForState(s, [](const QJsonObject &st) {
                return st.value("array") == "0001" && st.value("devices").toObject().size() == 2;
            }, kStartMs)) {
            error_ = s.computer->name() + QStringLiteral(": the partner was not found on the LAN");
            return false;
        }
    }
    for (Side &s : sides_) {
        if (command(s, QStringLiteral("app cross-screen on")) != QLatin1String("ok")) {
            error_ = s.computer->name() + QStringLiteral(": edge switching did not start");
            return false;
        }
    }
    return true;
}

bool SwitchingScenario::copy(Side &side, const QString &text)
{
    side.setter->command(QStringLiteral("text ") + text);
    // Seen by another program there, then a moment for the program's watcher.
    if (!waitForClipboard(side, text)) {
        return false;
    }
    QTest::qWait(300);
    return true;
}

QString SwitchingScenario::clipboardText(Side &side)
{
    for (const QJsonObject &line : side.computer->runToEnd(clipTool(), {"get"}, 5000)) {
        if (line.value("event") == "clipboard") {
            return line.value("text").toString();
        }
    }
    return QString();
}

bool SwitchingScenario::waitForClipboard(Side &side, const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (int attempt = 0; attempt < 100 && !deadline.hasExpired(); ++attempt) {
        if (clipboardText(side) == text) {
            return true;
        }
        QTest::qWait(200);
    }
    return false;
}

qint64 SwitchingScenario::pushEdgeEvents(Side &from, Edge edge, int y)
{
    Display *x = from.x;
    // Away from both edges first: the detector starts from "no edge".
    XTestFakeMotionEvent(x, 0, kWidth / 2, y, CurrentTime);
    XSync(x, False);
    QTest::qWait(50);
    const int edgeX = edge == Left ? 0 : kWidth - 1;
    qint64 last = 0;
    for (int i = 0; i < kEdgeEvents; ++i) {
        // Consecutive events differ in y, so that each one is a motion.
        XTestFakeMotionEvent(x, 0, edgeX, (kEdgeEvents - 1 - i) % 2 ? y + 1 : y, CurrentTime);
        XSync(x, False);
        last = nowNs();
        QThread::usleep(1000);
    }
    return last;
}

SwitchingScenario::Arrival SwitchingScenario::pushAgainst(Side &from, Edge edge, int y, int arrivalsBefore, int timeoutMs)
{
    const qint64 last = pushEdgeEvents(from, edge, y);
    return waitForArrival(other(from), arrivalsBefore, last, timeoutMs);
}

SwitchingScenario::Arrival SwitchingScenario::waitForArrival(Side &to, int arrivalsBefore, qint64 sinceNs, int timeoutMs,
                                                             qint64 *clipboardNs)
{
    Arrival arrival;
    if (clipboardNs) {
        *clipboardNs = -1;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && (!arrival || (clipboardNs && *clipboardNs < 0))) {
        if (!arrival) {
            const QStringList seen = command(to, QStringLiteral("app arrivals")).split(QLatin1Char(' '));
            if (seen.size() == 3 && seen[0].toInt() > arrivalsBefore) {
                arrival.arrivalNs = nowNs() - sinceNs;
                arrival.arrived = true;
                arrival.reported = QPoint(seen[1].toInt(), seen[2].toInt());
            }
        }
        if (clipboardNs && *clipboardNs < 0) {
            while (XPending(to.x)) {
                XEvent event;
                XNextEvent(to.x, &event);
                if (event.type == to.xfixesEvent + XFixesSelectionNotify && *clipboardNs < 0) {
                    *clipboardNs = nowNs() - sinceNs;
                }
            }
        }
        QCoreApplication::processEvents(); // the programs' output keeps flowing
        QThread::usleep(500);
    }
    return arrival;
}

QPoint SwitchingScenario::pointer(Side &side)
{
    Window root = 0;
    Window child = 0;
    int rootX = -1;
    int rootY = -1;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    XQueryPointer(side.x, DefaultRootWindow(side.x), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return QPoint(rootX, rootY);
}

QPoint SwitchingScenario::arrivalPoint(Edge edge, int y)
{
    return QPoint(edge == Left ? 2 : kWidth - 1 - 2, y);
}

void SwitchingScenario::armClipboardWatch(Side &side)
{
    // Forget earlier owner changes.
    XSync(side.x, False);
    while (XPending(side.x)) {
        XEvent event;
        XNextEvent(side.x, &event);
    }
}

void SwitchingScenario::dump()
{
    for (const Side &s : sides_) {
        if (s.computer) {
            qWarning().noquote() << s.computer->dump();
        }
    }
}

} // namespace e2e
