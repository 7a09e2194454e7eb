#pragma once

#include "platform/windows/windows.h"

#include <QMutex>
#include <QStringList>

namespace platform {

// A simulated desktop of windows: the test adds windows (rectangles in
// screen coordinates, children inside their parents), places the pointer
// and chooses the foreground window; requests change the recorded state.
class SimWindows final : public Windows
{
public:
    struct Window
    {
        WindowId id = 0;
        WindowId parent = 0;
        QString title;
        QString className;
        QRect rect;
        bool maximized = false;
        bool minimized = false;
        bool closed = false;
    };
    struct PostedScroll
    {
        WindowId window;
        ScrollRequest request;
        WindowId scrollBar;
    };

    SimWindows();

    // A window above those added before it (children above their parent).
    WindowId addWindow(const QString &title, const QString &className, const QRect &screenRect,
                       WindowId parent = 0);
    Window window(WindowId id);
    void setForeground(WindowId id);
    void setCursorPos(QPoint pos);
    // Without a window manager, maximise, minimise, restore and show
    // desktop are not available (as on a bare X server).
    void setWindowManager(bool present);
    // Whether horizontal-scroll messages are delivered (they are on the
    // system whose desktop this plays).
    void setScrollMessages(bool delivered);
    QVector<PostedScroll> takePostedScrolls();
    // Every operation that changed something, in order ("maximize 3", "close 3", "show desktop on").
    QStringList takeRequests();

    WindowId foregroundWindow() override;
    QString windowTitle(WindowId window) override;
    QString className(WindowId window) override;
    bool isMaximized(WindowId window) override;
    bool isMinimized(WindowId window) override;
    ActionResult showWindow(WindowId window, ShowCommand command) override;
    ActionResult closeWindow(WindowId window) override;
    QPoint cursorPos() override;
    WindowId windowFromPoint(QPoint screenPos) override;
    WindowId childWindowFromPoint(WindowId parent, QPoint clientPos) override;
    QPoint screenToClient(WindowId window, QPoint screenPos) override;
    QRect windowRect(WindowId window) override;
    QVector<WindowId> childWindows(WindowId window) override;
    bool postHorizontalScroll(WindowId window, ScrollRequest request, WindowId scrollBar) override;
    ActionResult toggleShowingDesktop() override;
    bool isShowingDesktop() override;

private:
    Window *find(WindowId id);
    QVector<WindowId> childrenOf(WindowId parent) const;

    QMutex m_lock;
    QVector<Window> m_windows; // bottom to top
    WindowId m_nextId = 0x100;
    WindowId m_foreground = 0;
    QPoint m_cursor;
    bool m_windowManager = true;
    bool m_scrollMessages = true;
    bool m_showingDesktop = false;
    QVector<PostedScroll> m_scrolls;
    QStringList m_requests;
};

} // namespace platform
