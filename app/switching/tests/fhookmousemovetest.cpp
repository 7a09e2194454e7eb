// The screen-edge detector's decisions, driven through a simulated pointer
// hook over chosen screen layouts.
#include "app/switching/fhookmousemove.h"
#include "platform/pointerhook/pointerhook_sim.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

struct Step
{
    int x;
    int y;
    int repeat = 1;
    bool held = false;
};

// Two 1920x1080 screens side by side, the second at x = 1920 (right 3840).
QVector<FScreenInfo> twoScreens()
{
    return FDeskTopControl::fromGeometry({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}, {1.0, 1.0});
}

} // namespace

Q_DECLARE_METATYPE(QVector<Step>)

class FHookMouseMoveTest : public QObject
{
    Q_OBJECT
private slots:
    void screenList();
    void scaledPositions_data();
    void scaledPositions();
    void edges_data();
    void edges();
    void stopWhileShownHidesLater();
    void refusedHookInstallsNothing();
};

void FHookMouseMoveTest::screenList()
{
    const QVector<FScreenInfo> list = FDeskTopControl::fromGeometry(
        {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(0, 1080, 1920, 1080)}, {1.0, 1.0, 1.0});
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[1].right, qint16(3200));
    QCOMPARE(list[1].bottom, qint16(1024));
    // Several screens at the same x are all leftmost.
    QVERIFY(list[0].isLeftmost && list[2].isLeftmost && !list[1].isLeftmost);
    QVERIFY(list[1].isRightmost && !list[0].isRightmost);
}

void FHookMouseMoveTest::scaledPositions_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("nativeX");
    QTest::addColumn<int>("nativeY");
    QTest::addColumn<int>("unitX");
    QTest::addColumn<int>("unitY");
    // Screen 2 of two 1920x1080 screens, the second at pixel x = 1920.
    QTest::newRow("unscaled") << 1.0 << 3839 << 500 << 3839 << 500;
    QTest::newRow("x2 last pixel") << 2.0 << 3839 << 1079 << 1920 + 959 << 539;
    QTest::newRow("x2 first pixel") << 2.0 << 1920 << 0 << 1920 << 0;
    QTest::newRow("x1.5 last pixel") << 1.5 << 3839 << 10 << 1920 + 1279 << 6;
}

void FHookMouseMoveTest::scaledPositions()
{
    QFETCH(qreal, scale);
    QFETCH(int, nativeX);
    QFETCH(int, nativeY);
    QFETCH(int, unitX);
    QFETCH(int, unitY);
    const QSize size(qRound(1920 / scale), qRound(1080 / scale));
    const QVector<FScreenInfo> list =
        FDeskTopControl::fromGeometry({QRect(QPoint(0, 0), size), QRect(QPoint(1920, 0), size)}, {scale, scale});
    int x = nativeX;
    int y = nativeY;
    FDeskTopControl::toScreenUnits(list.constData(), list.size(), x, y);
    QCOMPARE(x, unitX);
    QCOMPARE(y, unitY);
    // The last pixel lands in the right edge zone of that screen.
    if (nativeX == 3839)
        QVERIFY(x >= list[1].right - FHookMouseMove::kZoneWidth);
}

void FHookMouseMoveTest::edges_data()
{
    QTest::addColumn<bool>("blockLeft");
    QTest::addColumn<bool>("blockRight");
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString showRight = QStringLiteral("show 3820 0 20 1080");
    const QString showLeft = QStringLiteral("show 0 0 20 1080");
    const QString hide = QStringLiteral("hide");

    QTest::newRow("first edge event shows the strip")
        << false << false << QVector<Step>{{3839, 500}} << QStringList{showRight};
    QTest::newRow("51st event switches")
        << false << false << QVector<Step>{{3839, 500, 51}} << QStringList{showRight, "switch Right 3839 500"};
    QTest::newRow("50 events do not")
        << false << false << QVector<Step>{{3839, 500, 50}} << QStringList{showRight};
    QTest::newRow("beyond the right edge is clamped")
        << false << false << QVector<Step>{{4000, 500, 51}} << QStringList{showRight, "switch Right 3840 500"};
    QTest::newRow("3838 is no edge") << false << false << QVector<Step>{{3838, 500, 60}} << QStringList{};
    QTest::newRow("inner edge of a screen that is not rightmost")
        << false << false << QVector<Step>{{1919, 500, 60}} << QStringList{};
    QTest::newRow("left edge switches on the 51st")
        << false << false << QVector<Step>{{0, 300, 51}} << QStringList{showLeft, "switch Left 0 300"};
    QTest::newRow("left of the desktop is clamped")
        << false << false << QVector<Step>{{-30, 300, 51}} << QStringList{showLeft, "switch Left 0 300"};
    QTest::newRow("an event away resets count and strip")
        << false << false << QVector<Step>{{3839, 500, 30}, {2000, 500}, {3839, 500, 50}}
        << QStringList{showRight, hide, showRight};
    QTest::newRow("blocked right edge changes nothing")
        << false << true << QVector<Step>{{3839, 500, 80}} << QStringList{};
    QTest::newRow("blocked left edge changes nothing")
        << true << false << QVector<Step>{{0, 500, 80}} << QStringList{};
    QTest::newRow("point outside every screen is judged on the first")
        << false << false << QVector<Step>{{3000, 2000, 5}, {0, 2000, 51}}
        << QStringList{showLeft, "switch Left 0 2000"};
    QTest::newRow("held button keeps the edge inactive")
        << false << false << QVector<Step>{{3839, 500, 1, true}, {3839, 500, 80, true}} << QStringList{};
    QTest::newRow("held button in the middle restarts")
        << false << false << QVector<Step>{{3839, 500, 40}, {3839, 500, 1, true}, {3839, 500, 50}}
        << QStringList{showRight, hide, showRight};
    QTest::newRow("count starts after the release")
        << false << false << QVector<Step>{{3839, 500, 10, true}, {3839, 500, 51}}
        << QStringList{showRight, "switch Right 3839 500"};
}

void FHookMouseMoveTest::edges()
{
    QFETCH(bool, blockLeft);
    QFETCH(bool, blockRight);
    QFETCH(QVector<Step>, steps);
    QFETCH(QStringList, expected);

    auto *sim = new platform::SimPointerHook;
    const QVector<FScreenInfo> screens = twoScreens();
    FHookMouseMove detector(std::unique_ptr<platform::PointerHook>(sim), &screens);
    detector.setSwitchPauseMs(0);
    QStringList seen;
    connect(&detector, &FHookMouseMove::sigDialogState, this, [&](bool state, short x, short y, int w, int h) {
        seen << (state ? QStringLiteral("show %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h) : QStringLiteral("hide"));
    });
    connect(&detector, &FHookMouseMove::sigSetDeviceID, this, [&](FHookMouseMove::Direction d, int x, int y) {
        seen << QStringLiteral("switch %1 %2 %3").arg(d == FHookMouseMove::Right ? "Right" : "Left").arg(x).arg(y);
    });
    // Both edges are blocked until the controller says where this computer stands.
    QVERIFY(detector.startHook());
    QVERIFY(sim->deliver({platform::PointerEvent::Move, 3839, 500, false}));
    QVERIFY(seen.isEmpty());
    detector.setCurrentPosition(blockLeft, blockRight);
    for (const Step &step : steps) {
        for (int i = 0; i < step.repeat; ++i)
            QVERIFY(sim->deliver({platform::PointerEvent::Move, step.x, step.y, step.held}));
    }
    QCOMPARE(seen, expected);
}

void FHookMouseMoveTest::stopWhileShownHidesLater()
{
    auto *sim = new platform::SimPointerHook;
    const QVector<FScreenInfo> screens = twoScreens();
    FHookMouseMove detector(std::unique_ptr<platform::PointerHook>(sim), &screens);
    detector.setCurrentPosition(false, false);
    detector.startHook();
    QSignalSpy dialog(&detector, &FHookMouseMove::sigDialogState);
    sim->deliver({platform::PointerEvent::Move, 3839, 500, false});
    QCOMPARE(dialog.count(), 1);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(detector.stopHook(), false);
    QVERIFY(!detector.isHooked());
    QVERIFY(!sim->deliver({platform::PointerEvent::Move, 3839, 500, false}));
    QVERIFY(dialog.wait(2000));
    QVERIFY(clock.elapsed() >= FHookMouseMove::kHideDelayMs - 20);
    QCOMPARE(dialog.count(), 2);
    QCOMPARE(dialog.last().at(0).toBool(), false);
    QCOMPARE(detector.direction(), FHookMouseMove::None);
    // Starting twice installs one hook.
    detector.startHook();
    detector.startHook();
    QCOMPARE(sim->installCount(), 2);
}

void FHookMouseMoveTest::refusedHookInstallsNothing()
{
    auto *sim = new platform::SimPointerHook;
    sim->refuseInstalls(1);
    const QVector<FScreenInfo> screens = twoScreens();
    FHookMouseMove detector(std::unique_ptr<platform::PointerHook>(sim), &screens);
    QCOMPARE(detector.startHook(), true);
    QVERIFY(!detector.isHooked());
    QVERIFY(!sim->deliver({platform::PointerEvent::Move, 3839, 500, false}));
}

QTEST_MAIN(FHookMouseMoveTest)
#include "fhookmousemovetest.moc"
