#pragma once

#include "app/switching/fdesktopcontrol.h"
#include "platform/pointerhook/pointerhook.h"

#include <QObject>

#include <array>
#include <atomic>
#include <memory>

class QTimer;

// Watches every pointer event and asks for a switch to the neighbouring
// computer when the pointer rests against the outer left or right edge of the
// desktop: the first event in an edge zone shows a strip along that edge, the
// next kSwitchCount events there (each within kEdgeSlack of the edge) switch.
// Any event away from the edge resets both. While a mouse button is held the
// edges are inactive: a switch in the middle of a drag would leave the press
// on this computer and the release on the other.
//
// Lives in a thread of its own; the hook calls it on that thread.
class FHookMouseMove : public QObject, private platform::PointerObserver
{
    Q_OBJECT
public:
    enum Direction { None = -1, Up = 0, Down = 1, Left = 2, Right = 3 };
    Q_ENUM(Direction)

    static constexpr int kSwitchCount = 50;   // counted events after the first at the edge
    static constexpr int kZoneWidth = 1;      // the zone: the edge column and this many inside
    static constexpr int kEdgeSlack = 5;      // a counted event is at most this far from the edge
    static constexpr int kStripThickness = 20;
    static constexpr int kHideDelayMs = 200;
    static constexpr int kRightSwitchPauseMs = 100;
    // Screens beyond this many are not looked at (far above any desktop).
    static constexpr int kMaxScreens = 16;

    // hook: the pointer hook to use (null: XInput2 on $DISPLAY). screens:
    // the desktop's screens (FDeskTopControl's when not given). Built on the
    // main thread, before it is moved to its own.
    explicit FHookMouseMove(std::unique_ptr<platform::PointerHook> hook = nullptr,
                            const QVector<FScreenInfo> *screens = nullptr, QObject *parent = nullptr);
    ~FHookMouseMove() override;

    bool isHooked() const;
    // The pause after a switch at the right edge (tests and benchmarks).
    void setSwitchPauseMs(int ms) { m_switchPauseMs = ms; }
    int sampleCount() const { return samples; }
    Direction direction() const { return currentDirection; }
    // Events the hook has delivered so far (readable from any thread).
    int eventsSeen() const { return m_eventsSeen.load(std::memory_order_acquire); }

public Q_SLOTS:
    bool startHook();
    bool stopHook();
    void setCurrentPosition(bool left, bool right);
    // One pointer event at x, y (screen-geometry units).
    void slot_mouseMove(short x, short y);
    // The desktop's screens changed: the edges are judged on the new ones,
    // from "no edge" (a strip shown is hidden).
    void setScreens(const QVector<FScreenInfo> &screens);

Q_SIGNALS:
    void sigSetDeviceID(FHookMouseMove::Direction index, int x, int y);
    void sigDialogState(bool state, short x, short y, int width, int height);
    void sigMouseMove(short x, short y);

private:
    void pointerEvent(const platform::PointerEvent &event) override;
    void handle(Direction d, const FScreenInfo &screen, int x, int y);
    void clearSamples() { samples = 0; }
    void storeScreens(const QVector<FScreenInfo> &list);
    void onHideTimeout();

    int samples = 0; // consecutive events counted at the current edge
    Direction currentDirection = None;
    QTimer *hideTimer = nullptr;
    bool blockRight = true;
    bool blockLeft = true;
    std::unique_ptr<platform::PointerHook> hook;

    bool m_buttonHeld = false;
    std::atomic<int> m_eventsSeen{0};
    int m_switchPauseMs = kRightSwitchPauseMs;
    std::array<FScreenInfo, kMaxScreens> m_screens{};
    int m_screenCount = 0;
};

Q_DECLARE_METATYPE(FHookMouseMove::Direction)
