#include "app/switching/fhookmousemove.h"
#include "app/switching/switchinglog.h"

#include <QThread>
#include <QTimer>

FHookMouseMove::FHookMouseMove(std::unique_ptr<platform::PointerHook> pointerHook, const QVector<FScreenInfo> *screens,
                               QObject *parent)
    : QObject(parent), hook(pointerHook ? std::move(pointerHook) : platform::createX11PointerHook())
{
    qRegisterMetaType<FHookMouseMove::Direction>("Direction");
    qRegisterMetaType<FHookMouseMove::Direction>("FHookMouseMove::Direction");
    hideTimer = new QTimer(this);
    hideTimer->setSingleShot(true);
    hideTimer->setInterval(kHideDelayMs);
    connect(hideTimer, &QTimer::timeout, this, &FHookMouseMove::onHideTimeout);
    // The screens are read here, on the main thread where the toolkit keeps
    // them, and kept in a fixed table: the event path copies nothing. Later
    // changes of the desktop's screens arrive queued on this object's thread.
    if (screens) {
        storeScreens(*screens);
    } else {
        storeScreens(FDeskTopControl::instance()->screens());
        FDeskTopControl::instance()->whenChanged(this, [this](const QVector<FScreenInfo> &list) { setScreens(list); });
    }
}

void FHookMouseMove::storeScreens(const QVector<FScreenInfo> &list)
{
    m_screenCount = qMin(list.size(), kMaxScreens);
    for (int i = 0; i < m_screenCount; ++i)
        m_screens[i] = list[i];
}

void FHookMouseMove::setScreens(const QVector<FScreenInfo> &list)
{
    storeScreens(list);
    clearSamples();
    if (currentDirection != None) {
        currentDirection = None;
        emit sigDialogState(false, 0, 0, 0, 0);
    }
}

FHookMouseMove::~FHookMouseMove()
{
    clearSamples();
    currentDirection = None;
    hook->remove();
}

bool FHookMouseMove::isHooked() const
{
    return hook->isInstalled();
}

bool FHookMouseMove::startHook()
{
    if (!hook->isInstalled())
        hook->install(this);
    return true;
}

bool FHookMouseMove::stopHook()
{
    clearSamples();
    currentDirection = None;
    hideTimer->start();
    hook->remove();
    return false;
}

void FHookMouseMove::setCurrentPosition(bool left, bool right)
{
    blockLeft = left;
    blockRight = right;
}

void FHookMouseMove::pointerEvent(const platform::PointerEvent &event)
{
    m_buttonHeld = event.buttonHeld;
    int x = event.x;
    int y = event.y;
    FDeskTopControl::toScreenUnits(m_screens.data(), m_screenCount, x, y);
    slot_mouseMove(static_cast<short>(x), static_cast<short>(y));
    m_eventsSeen.fetch_add(1, std::memory_order_release);
}

void FHookMouseMove::slot_mouseMove(short px, short py)
{
    if (m_screenCount == 0)
        return;
    int x = px;
    const int y = py;
    const FScreenInfo *screen = nullptr;
    for (int i = 0; i < m_screenCount && !screen; ++i) {
        const FScreenInfo &s = m_screens[i];
        if (s.x <= x && x <= s.right && s.y <= y && y <= s.bottom) {
            screen = &s;
        } else if (s.isLeftmost && x < s.x) {
            x = s.x;
            screen = &s;
        } else if (s.isRightmost && x > s.right) {
            x = s.right;
            screen = &s;
        }
    }
    if (!screen)
        screen = &m_screens[0];

    Direction d = None;
    if (screen->right - kZoneWidth <= x && x <= screen->right && screen->isRightmost) {
        if (blockRight)
            return;
        d = Right;
    } else if (screen->x <= x && x <= screen->x + kZoneWidth && screen->isLeftmost) {
        if (blockLeft)
            return;
        d = Left;
    }
    // A held button keeps the edges inactive (no strip, no count).
    if (m_buttonHeld)
        d = None;
    handle(d, *screen, x, y);
}

void FHookMouseMove::handle(Direction d, const FScreenInfo &s, int x, int y)
{
    if (d != currentDirection) {
        // Leaving or entering an edge zone starts the count afresh: a stay
        // at the edge is only counted while it lasts.
        clearSamples();
        currentDirection = d;
        switch (d) {
        case None:
            emit sigDialogState(false, 0, 0, 0, 0);
            break;
        case Up:
            emit sigDialogState(true, s.x, s.y, s.width, kStripThickness);
            break;
        case Down:
            emit sigDialogState(true, s.x, static_cast<short>(s.bottom - kStripThickness), s.width, kStripThickness);
            break;
        case Left:
            emit sigDialogState(true, s.x, s.y, kStripThickness, s.height);
            break;
        case Right:
            emit sigDialogState(true, static_cast<short>(s.right - kStripThickness), s.y, kStripThickness, s.height);
            break;
        }
        return;
    }
    switch (d) {
    case Right:
        if (x < s.right - kEdgeSlack) {
            clearSamples();
        } else if (++samples >= kSwitchCount) {
            clearSamples();
            qCDebug(lcSwitching) << "switch Right";
            emit sigSetDeviceID(Right, x, y);
            if (m_switchPauseMs > 0)
                QThread::msleep(static_cast<unsigned long>(m_switchPauseMs));
            hideTimer->start();
        }
        break;
    case Left:
        if (x > s.x + kEdgeSlack) {
            clearSamples();
        } else if (++samples >= kSwitchCount) {
            clearSamples();
            qCDebug(lcSwitching) << "switch left";
            emit sigSetDeviceID(Left, x, y);
            hideTimer->start();
        }
        break;
    case Up:
        if (y > s.y + kEdgeSlack) {
            clearSamples();
        } else if (++samples >= kSwitchCount) {
            clearSamples();
            qCDebug(lcSwitching) << "switch up";
            emit sigSetDeviceID(Up, x, y);
            hideTimer->start();
        }
        break;
    case Down:
        if (y < s.bottom - kEdgeSlack) {
            clearSamples();
        } else if (++samples >= kSwitchCount) {
            clearSamples();
            qCDebug(lcSwitching) << "switch down";
            emit sigSetDeviceID(Down, x, y);
            hideTimer->start();
        }
        break;
    case None:
        clearSamples();
        break;
    }
}

void FHookMouseMove::onHideTimeout()
{
    currentDirection = None;
    hideTimer->stop();
    emit sigDialogState(false, 0, 0, 0, 0);
}
