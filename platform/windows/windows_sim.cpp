#include "platform/windows/windows_sim.h"

namespace platform {

SimWindows::SimWindows() = default;

WindowId SimWindows::addWindow(const QString &title, const QString &className, const QRect &screenRect,
                               WindowId parent)
{
    QMutexLocker lock(&m_lock);
    Window w;
    w.id = m_nextId++;
    w.parent = parent;
    w.title = title;
    w.className = className;
    w.rect = screenRect;
    m_windows << w;
    return w.id;
}

SimWindows::Window *SimWindows::find(WindowId id)
{
    for (Window &w : m_windows) {
        if (w.id == id)
            return &w;
    }
    return nullptr;
}

QVector<WindowId> SimWindows::childrenOf(WindowId parent) const
{
    QVector<WindowId> children;
    for (const Window &w : m_windows) {
        if (w.parent == parent && !w.closed)
            children << w.id;
    }
    return children;
}

SimWindows::Window SimWindows::window(WindowId id)
{
    QMutexLocker lock(&m_lock);
    Window *w = find(id);
    return w ? *w : Window();
}

void SimWindows::setForeground(WindowId id)
{
    QMutexLocker lock(&m_lock);
    m_foreground = id;
}

void SimWindows::setCursorPos(QPoint pos)
{
    QMutexLocker lock(&m_lock);
    m_cursor = pos;
}

void SimWindows::setWindowManager(bool present)
{
    QMutexLocker lock(&m_lock);
    m_windowManager = present;
}

void SimWindows::setScrollMessages(bool delivered)
{
    QMutexLocker lock(&m_lock);
    m_scrollMessages = delivered;
}

QVector<SimWindows::PostedScroll> SimWindows::takePostedScrolls()
{
    QMutexLocker lock(&m_lock);
    QVector<PostedScroll> scrolls;
    scrolls.swap(m_scrolls);
    return scrolls;
}

QStringList SimWindows::takeRequests()
{
    QMutexLocker lock(&m_lock);
    QStringList requests;
    requests.swap(m_requests);
    return requests;
}

WindowId SimWindows::foregroundWindow()
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(m_foreground);
    return w && !w->closed ? m_foreground : 0;
}

QString SimWindows::windowTitle(WindowId window)
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(window);
    return w ? w->title : QString();
}

QString SimWindows::className(WindowId window)
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(window);
    return w ? w->className : QString();
}

bool SimWindows::isMaximized(WindowId window)
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(window);
    return w && w->maximized;
}

bool SimWindows::isMinimized(WindowId window)
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(window);
    return w && w->minimized;
}

ActionResult SimWindows::showWindow(WindowId window, ShowCommand command)
{
    QMutexLocker lock(&m_lock);
    if (!m_windowManager)
        return ActionResult::notAvailable(QStringLiteral("needs a window manager (none is running)"));
    Window *w = find(window);
    if (!w || w->closed)
        return ActionResult::failed(QStringLiteral("no window"));
    switch (command) {
    case ShowCommand::Maximize:
        w->maximized = true;
        w->minimized = false;
        m_requests << QStringLiteral("maximize %1").arg(window);
        break;
    case ShowCommand::Minimize:
        w->minimized = true;
        m_requests << QStringLiteral("minimize %1").arg(window);
        break;
    case ShowCommand::Restore:
        w->minimized = false;
        w->maximized = false;
        m_requests << QStringLiteral("restore %1").arg(window);
        break;
    }
    return ActionResult::done();
}

ActionResult SimWindows::closeWindow(WindowId window)
{
    QMutexLocker lock(&m_lock);
    Window *w = find(window);
    if (!w || w->closed)
        return ActionResult::failed(QStringLiteral("no window"));
    w->closed = true;
    m_requests << QStringLiteral("close %1").arg(window);
    return ActionResult::done();
}

QPoint SimWindows::cursorPos()
{
    QMutexLocker lock(&m_lock);
    return m_cursor;
}

WindowId SimWindows::windowFromPoint(QPoint screenPos)
{
    QMutexLocker lock(&m_lock);
    // The topmost top-level window there, then down to its deepest child.
    WindowId hit = 0;
    QVector<WindowId> level = childrenOf(0);
    while (true) {
        WindowId next = 0;
        for (int i = level.size() - 1; i >= 0; --i) {
            const Window *w = find(level[i]);
            if (w && !w->minimized && w->rect.contains(screenPos)) {
                next = w->id;
                break;
            }
        }
        if (!next)
            return hit;
        hit = next;
        level = childrenOf(hit);
    }
}

WindowId SimWindows::childWindowFromPoint(WindowId parent, QPoint clientPos)
{
    QMutexLocker lock(&m_lock);
    const Window *p = find(parent);
    if (!p)
        return 0;
    const QPoint screenPos = p->rect.topLeft() + clientPos;
    if (!p->rect.contains(screenPos))
        return 0;
    const QVector<WindowId> children = childrenOf(parent);
    for (int i = children.size() - 1; i >= 0; --i) {
        const Window *w = find(children[i]);
        if (w && w->rect.contains(screenPos))
            return w->id;
    }
    return parent;
}

QPoint SimWindows::screenToClient(WindowId window, QPoint screenPos)
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(window);
    return w ? screenPos - w->rect.topLeft() : screenPos;
}

QRect SimWindows::windowRect(WindowId window)
{
    QMutexLocker lock(&m_lock);
    const Window *w = find(window);
    return w ? w->rect : QRect();
}

QVector<WindowId> SimWindows::childWindows(WindowId window)
{
    QMutexLocker lock(&m_lock);
    QVector<WindowId> all;
    QVector<WindowId> pending = childrenOf(window);
    std::reverse(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        const WindowId id = pending.takeLast();
        all << id;
        QVector<WindowId> children = childrenOf(id);
        for (int i = children.size() - 1; i >= 0; --i)
            pending << children[i];
    }
    return all;
}

bool SimWindows::postHorizontalScroll(WindowId window, ScrollRequest request, WindowId scrollBar)
{
    QMutexLocker lock(&m_lock);
    if (!m_scrollMessages)
        return false;
    m_scrolls << PostedScroll{window, request, scrollBar};
    return true;
}

ActionResult SimWindows::toggleShowingDesktop()
{
    QMutexLocker lock(&m_lock);
    if (!m_windowManager)
        return ActionResult::notAvailable(QStringLiteral("needs a window manager (none is running)"));
    m_showingDesktop = !m_showingDesktop;
    m_requests << QStringLiteral("show desktop %1").arg(m_showingDesktop ? "on" : "off");
    return ActionResult::done();
}

bool SimWindows::isShowingDesktop()
{
    QMutexLocker lock(&m_lock);
    return m_showingDesktop;
}

} // namespace platform
