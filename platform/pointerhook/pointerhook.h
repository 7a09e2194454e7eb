#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// One pointer event as a system-wide observer sees it.
//
// x and y are the pointer position after the event in the display server's
// own pixels (X11: root-window coordinates), before any scaling the toolkit
// applies to its screen geometry; the user of the hook converts them (the
// screen-edge detector does, see FDeskTopControl).
struct PointerEvent
{
    enum Kind : quint8 { Move, Press, Release, Wheel };
    Kind kind = Move;
    int x = 0;
    int y = 0;
    // A button (not a wheel) is held down after this event.
    bool buttonHeld = false;
};

// Receives the events of an installed hook, on the thread that installed it.
class PointerObserver
{
public:
    virtual void pointerEvent(const PointerEvent &event) = 0;

protected:
    ~PointerObserver() = default;
};

// A system-wide observer of every pointer event (moves, buttons, wheel): it
// never swallows, delays or changes an event for other programs.
//
// install() and remove() are called on one thread with a running event loop;
// the observer is called on that thread, from that loop. Delivering an event
// allocates nothing on our side.
class PointerHook
{
public:
    virtual ~PointerHook() = default;

    // Starts delivering events to observer; false (and nothing installed)
    // when the desktop offers no way to observe the pointer. Installing
    // again while installed changes nothing and returns true.
    virtual bool install(PointerObserver *observer) = 0;
    // Stops delivering; nothing when not installed.
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;
    // "XInput2 raw events on :3", for logs.
    virtual QString describe() const = 0;
};

// XInput2 raw motion, button and wheel events selected on the root window of
// the display (empty: $DISPLAY), through a connection of the hook's own.
std::unique_ptr<PointerHook> createX11PointerHook(const QByteArray &display = QByteArray());

} // namespace platform
