// The screen-edge detector on a real X server: XTest moves the pointer, the
// detector runs on a thread of its own with the XInput2 hook, and the table
// is written against whatever screens the server has (one screen, two side
// by side, or one scaled by QT_SCALE_FACTOR).
#include "app/switching/fhookmousemove.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Xlib's None would hide the detector's Direction of that name.
static constexpr Window kNoWindow = None;
#undef None

namespace {

enum Target { RightEdge, LeftEdge, Away };

struct Step
{
    Target target;
    int repeat = 1;
    int button = 0; // press (+n) or release (-n) of button n before the moves
};

} // namespace

Q_DECLARE_METATYPE(QVector<Step>)

class FHookMouseMoveX11Test : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void table_data();
    void table();
    void stopWhileShown();

private:
    struct NativePoint
    {
        int x;
        int y;
    };
    NativePoint nativePoint(Target target, int i) const;
    // One XTest event; returns once the detector has seen it.
    void send(const std::function<void()> &event);
    void moveTo(NativePoint p);
    QString unitsText(NativePoint p) const;
    void invoke(const char *method);

    Display *m_x = nullptr;
    QThread m_thread;
    FHookMouseMove *m_detector = nullptr;
    QVector<FScreenInfo> m_screens;
    int m_rightmost = 0;
    int m_leftmost = 0;
    int m_lastScreen = -1;
    QStringList m_seen;
};

void FHookMouseMoveX11Test::initTestCase()
{
    m_x = XOpenDisplay(nullptr);
    QVERIFY(m_x);
    m_screens = FDeskTopControl::instance()->screens();
    QVERIFY(!m_screens.isEmpty());
    for (int i = 0; i < m_screens.size(); ++i) {
        if (m_screens[i].x > m_screens[m_rightmost].x)
            m_rightmost = i;
        if (m_screens[i].x < m_screens[m_leftmost].x)
            m_leftmost = i;
    }
    qInfo() << "screens:" << m_screens.size() << "scale" << m_screens[0].scale;
    m_detector = new FHookMouseMove;
    m_detector->setSwitchPauseMs(0);
    m_detector->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_detector, &QObject::deleteLater);
    connect(m_detector, &FHookMouseMove::sigDialogState, this, [this](bool state, short x, short y, int w, int h) {
        m_seen << (state ? QStringLiteral("show %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h) : QStringLiteral("hide"));
    });
    connect(m_detector, &FHookMouseMove::sigSetDeviceID, this, [this](FHookMouseMove::Direction d, int x, int y) {
        m_seen << QStringLiteral("switch %1 %2 %3").arg(d == FHookMouseMove::Right ? "Right" : "Left").arg(x).arg(y);
    });
    m_thread.start();
    bool hooked = false;
    QMetaObject::invokeMethod(m_detector, "startHook", Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(m_detector, [&] { hooked = m_detector->isHooked(); }, Qt::BlockingQueuedConnection);
    QVERIFY(hooked);
}

void FHookMouseMoveX11Test::cleanupTestCase()
{
    m_thread.quit();
    m_thread.wait();
    if (m_x)
        XCloseDisplay(m_x);
}

void FHookMouseMoveX11Test::init()
{
    QMetaObject::invokeMethod(m_detector, [this] { m_detector->setCurrentPosition(false, false); },
                              Qt::BlockingQueuedConnection);
    // Start every row away from the edges, strip hidden.
    send([this] { moveTo(nativePoint(Away, 0)); });
    QTRY_COMPARE_WITH_TIMEOUT(m_detector->direction(), FHookMouseMove::None, 2000);
    QTest::qWait(FHookMouseMove::kHideDelayMs + 50);
    m_seen.clear();
}

FHookMouseMoveX11Test::NativePoint FHookMouseMoveX11Test::nativePoint(Target target, int i) const
{
    // Consecutive points differ (y alternates) so that each one is a motion.
    const FScreenInfo &right = m_screens[m_rightmost];
    const FScreenInfo &left = m_screens[m_leftmost];
    const int y = 100 + (i % 2);
    switch (target) {
    case RightEdge:
        return {right.nativeX + right.nativeWidth - 1, right.nativeY + y};
    case LeftEdge:
        return {left.nativeX, left.nativeY + y};
    case Away:
        break;
    }
    return {right.nativeX + right.nativeWidth / 2, right.nativeY + y + 200};
}

void FHookMouseMoveX11Test::moveTo(NativePoint p)
{
    int screen = 0;
    for (int i = 0; i < m_screens.size(); ++i) {
        const FScreenInfo &s = m_screens[i];
        if (p.x >= s.nativeX && p.x < s.nativeX + s.nativeWidth)
            screen = i;
    }
    if (screen != m_lastScreen) {
        // XTest motion stays on the screen it starts on: warp across first
        // (a warp is no pointer event), next to the target.
        XWarpPointer(m_x, kNoWindow, DefaultRootWindow(m_x), 0, 0, 0, 0, p.x, p.y + 5);
        XSync(m_x, False);
        m_lastScreen = screen;
    }
    XTestFakeMotionEvent(m_x, -1, p.x, p.y, 0);
}

void FHookMouseMoveX11Test::send(const std::function<void()> &event)
{
    const int before = m_detector->eventsSeen();
    event();
    XSync(m_x, False);
    // The count is read across threads: no need to run this thread's loop.
    QElapsedTimer clock;
    clock.start();
    while (m_detector->eventsSeen() <= before && clock.elapsed() < 3000)
        QThread::usleep(100);
    QVERIFY2(m_detector->eventsSeen() > before, "the detector did not see the event");
}

QString FHookMouseMoveX11Test::unitsText(NativePoint p) const
{
    int x = p.x;
    int y = p.y;
    FDeskTopControl::toScreenUnits(m_screens.constData(), m_screens.size(), x, y);
    return QStringLiteral("%1 %2").arg(x).arg(y);
}

void FHookMouseMoveX11Test::table_data()
{
    QTest::addColumn<bool>("blockLeft");
    QTest::addColumn<bool>("blockRight");
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QStringList>("expected"); // %R, %L: strips; %SR, %SL: switches

    QTest::newRow("first edge event shows the strip") << false << false << QVector<Step>{{RightEdge, 1}}
                                                      << QStringList{"%R"};
    QTest::newRow("switch on the 51st") << false << false << QVector<Step>{{RightEdge, 51}}
                                        << QStringList{"%R", "%SR"};
    QTest::newRow("left edge") << false << false << QVector<Step>{{LeftEdge, 51}} << QStringList{"%L", "%SL"};
    QTest::newRow("an event away resets") << false << false
                                          << QVector<Step>{{RightEdge, 30}, {Away, 1}, {RightEdge, 50}}
                                          << QStringList{"%R", "hide", "%R"};
    QTest::newRow("blocked edges") << true << true << QVector<Step>{{RightEdge, 60}, {Away, 1}, {LeftEdge, 60}}
                                   << QStringList{};
    QTest::newRow("held button") << false << false
                                 << QVector<Step>{{RightEdge, 0, 1}, {RightEdge, 60}, {RightEdge, 0, -1}, {RightEdge, 50}}
                                 << QStringList{"%R", "%SR"};
}

void FHookMouseMoveX11Test::table()
{
    QFETCH(bool, blockLeft);
    QFETCH(bool, blockRight);
    QFETCH(QVector<Step>, steps);
    QFETCH(QStringList, expected);

    QMetaObject::invokeMethod(m_detector, [&] { m_detector->setCurrentPosition(blockLeft, blockRight); },
                              Qt::BlockingQueuedConnection);
    NativePoint last{0, 0};
    for (const Step &step : steps) {
        if (step.button)
            send([&] { XTestFakeButtonEvent(m_x, std::abs(step.button), step.button > 0, 0); });
        for (int i = 0; i < step.repeat; ++i) {
            last = nativePoint(step.target, i);
            send([&] { moveTo(last); });
        }
    }
    const FScreenInfo &r = m_screens[m_rightmost];
    const FScreenInfo &l = m_screens[m_leftmost];
    for (QString &e : expected) {
        if (e == QLatin1String("%R"))
            e = QStringLiteral("show %1 %2 20 %3").arg(r.right - 20).arg(r.y).arg(r.height);
        else if (e == QLatin1String("%L"))
            e = QStringLiteral("show %1 %2 20 %3").arg(l.x).arg(l.y).arg(l.height);
        else if (e == QLatin1String("%SR"))
            e = QStringLiteral("switch Right ") + unitsText(last);
        else if (e == QLatin1String("%SL"))
            e = QStringLiteral("switch Left ") + unitsText(last);
    }
    // Queued signals from the detector's thread: wait for the last one, then
    // a little longer for anything unexpected.
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.size() >= expected.size(), 3000);
    QTest::qWait(50);
    QCOMPARE(m_seen, expected);
}

void FHookMouseMoveX11Test::stopWhileShown()
{
    send([this] { moveTo(nativePoint(RightEdge, 0)); });
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 1, 3000);
    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(m_detector, "stopHook", Qt::BlockingQueuedConnection);
    const int seenBefore = m_detector->eventsSeen();
    XTestFakeMotionEvent(m_x, -1, nativePoint(RightEdge, 1).x, nativePoint(RightEdge, 1).y, 0);
    XSync(m_x, False);
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 2, 3000);
    QVERIFY(clock.elapsed() >= FHookMouseMove::kHideDelayMs - 20);
    QCOMPARE(m_seen.last(), QStringLiteral("hide"));
    QCOMPARE(m_detector->eventsSeen(), seenBefore);
    QMetaObject::invokeMethod(m_detector, "startHook", Qt::BlockingQueuedConnection);
}

QTEST_MAIN(FHookMouseMoveX11Test)
#include "fhookmousemovex11test.moc"
