#pragma once

#include "platform/actionresult.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <memory>

namespace platform {

// A window of the desktop; 0 is none.
using WindowId = quint64;

// Show commands (the values of the system's show-window call).
enum class ShowCommand { Maximize = 3, Minimize = 6, Restore = 9 };

// Scroll-bar requests of a horizontal-scroll message.
enum class ScrollRequest { LineLeft = 0, LineRight = 1 };

// Windows of the desktop: queries and the window-management requests the
// action executor makes.
//
// On X11 (EWMH/ICCCM, see windows_linux.cpp): a window is a top-level
// client window (the one carrying WM_STATE, not the manager's frame); its
// class name is the class part of WM_CLASS ("XTerm", "firefox"); the
// foreground window is _NET_ACTIVE_WINDOW, or without a window manager the
// top-level window holding the input focus.
class Windows
{
public:
    virtual ~Windows() = default;

    virtual WindowId foregroundWindow() = 0;
    virtual QString windowTitle(WindowId window) = 0;
    virtual QString className(WindowId window) = 0;
    virtual bool isMaximized(WindowId window) = 0;
    virtual bool isMinimized(WindowId window) = 0;
    // Maximise, minimise or restore; NotAvailable where no window manager
    // can do it.
    virtual ActionResult showWindow(WindowId window, ShowCommand command) = 0;
    // Asks the window to close (as its close button does).
    virtual ActionResult closeWindow(WindowId window) = 0;

    // Pointer position in screen coordinates.
    virtual QPoint cursorPos() = 0;
    // The window at a screen point (0: the desktop itself).
    virtual WindowId windowFromPoint(QPoint screenPos) = 0;
    // The direct child of parent at a point in parent's coordinates; parent
    // itself when no child is there, 0 when the point is outside parent.
    virtual WindowId childWindowFromPoint(WindowId parent, QPoint clientPos) = 0;
    virtual QPoint screenToClient(WindowId window, QPoint screenPos) = 0;
    // Screen rectangle (left, top inclusive; as the system reports it).
    virtual QRect windowRect(WindowId window) = 0;
    // Every descendant of window, parents before children.
    virtual QVector<WindowId> childWindows(WindowId window) = 0;
    // Sends a horizontal-scroll message for scroll bar to window; false
    // where the desktop has no such message.
    virtual bool postHorizontalScroll(WindowId window, ScrollRequest request, WindowId scrollBar) = 0;

    // Show desktop: hides every window, or brings them back when they are
    // hidden (_NET_SHOWING_DESKTOP).
    virtual ActionResult toggleShowingDesktop() = 0;
    virtual bool isShowingDesktop() = 0;
};

// The backend in use is platform::windows() (platform/services.h); the
// simulated backend is in windows_sim.h.

// X11 through Xlib on the given display (empty: $DISPLAY), opened on first use.
std::unique_ptr<Windows> createLinuxWindows(const QByteArray &display = QByteArray());

} // namespace platform
