// X11 backend of the window service: EWMH and ICCCM over Xlib.
//
// How the window operations map onto X11:
//   foreground window   _NET_ACTIVE_WINDOW on the root; without a window
//                       manager the top-level window that has the focus
//   title               _NET_WM_NAME (UTF-8), else WM_NAME
//   class name          the class part of WM_CLASS
//   maximised           _NET_WM_STATE holds MAXIMIZED_VERT and MAXIMIZED_HORZ
//   minimised           WM_STATE is IconicState, or _NET_WM_STATE_HIDDEN
//   maximise/restore    _NET_WM_STATE client message to the root (add/remove)
//   minimise            WM_CHANGE_STATE IconicState (XIconifyWindow)
//   close               _NET_CLOSE_WINDOW, else WM_DELETE_WINDOW to the window
//   window under point  the client window (WM_STATE) below the point
//   child windows       the X subwindows of the client (XQueryTree)
//   horizontal scroll   X11 has no scroll-bar message: not available (the
//                       executor's horizontal wheel, buttons 6/7, scrolls)
//   show desktop        _NET_SHOWING_DESKTOP client message, toggled
#include "platform/windows/windows.h"
#include "platform/x11/xconnection.h"

#include <QHash>
#include <QLoggingCategory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

Q_LOGGING_CATEGORY(lcWindows, "zb310a.platform.windows")

namespace platform {

namespace {

// A hostile or broken client could build an endless tree; nobody's real
// window has more subwindows than this.
constexpr int kMaxChildWindows = 4096;
// Titles and class names are for matching and logs; longer ones are cut.
constexpr long kMaxPropertyLongs = 16384;

class LinuxWindows final : public Windows
{
public:
    explicit LinuxWindows(QByteArray display) : m_connection(std::move(display)) {}

    WindowId foregroundWindow() override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy)
            return 0;
        if (supported(dpy, "_NET_ACTIVE_WINDOW")) {
            const QVector<unsigned long> active = longs(dpy, root(dpy), atom(dpy, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
            return active.isEmpty() ? 0 : WindowId(active.first());
        }
        Window focus = None;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == root(dpy))
            return 0;
        return WindowId(clientOf(dpy, topLevelOf(dpy, focus)));
    }

    QString windowTitle(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy || !window)
            return QString();
        const QByteArray name = bytes(dpy, Window(window), atom(dpy, "_NET_WM_NAME"), atom(dpy, "UTF8_STRING"));
        if (!name.isEmpty())
            return QString::fromUtf8(name);
        XTextProperty text;
        QString title;
        if (XGetWMName(dpy, Window(window), &text) && text.value) {
            char **list = nullptr;
            int count = 0;
            if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= Success && count > 0 && list)
                title = QString::fromUtf8(list[0]);
            if (list)
                XFreeStringList(list);
            XFree(text.value);
        }
        m_connection.takeError();
        return title;
    }

    QString className(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy || !window)
            return QString();
        XClassHint hint{nullptr, nullptr};
        QString name;
        if (XGetClassHint(dpy, Window(window), &hint)) {
            if (hint.res_class)
                name = QString::fromLocal8Bit(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        m_connection.takeError();
        return name;
    }

    bool isMaximized(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        return dpy && window && maximized(dpy, Window(window));
    }

    bool isMinimized(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        return dpy && window && minimized(dpy, Window(window));
    }

    ActionResult showWindow(WindowId window, ShowCommand command) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy)
            return ActionResult::notAvailable(m_connection.unavailableReason());
        if (!window)
            return ActionResult::failed(QStringLiteral("no window"));
        const Window w = Window(window);
        switch (command) {
        case ShowCommand::Maximize:
            if (!supported(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ"))
                return ActionResult::notAvailable(
                    QStringLiteral("needs a window manager that maximises windows (EWMH _NET_WM_STATE)"));
            if (minimized(dpy, w))
                activate(dpy, w);
            changeState(dpy, w, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            break;
        case ShowCommand::Minimize:
            if (!windowManagerRunning(dpy))
                return ActionResult::notAvailable(QStringLiteral("needs a window manager (none is running)"));
            XIconifyWindow(dpy, w, DefaultScreen(dpy));
            break;
        case ShowCommand::Restore:
            if (!windowManagerRunning(dpy))
                return ActionResult::notAvailable(QStringLiteral("needs a window manager (none is running)"));
            if (minimized(dpy, w)) {
                if (supported(dpy, "_NET_ACTIVE_WINDOW"))
                    activate(dpy, w);
                else
                    XMapWindow(dpy, w); // ICCCM: mapping an iconic window makes it normal
            }
            if (maximized(dpy, w))
                changeState(dpy, w, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            break;
        }
        if (const int error = m_connection.sync())
            return ActionResult::failed(QStringLiteral("X error %1 (the window may be gone)").arg(error));
        return ActionResult::done();
    }

    ActionResult closeWindow(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy)
            return ActionResult::notAvailable(m_connection.unavailableReason());
        if (!window)
            return ActionResult::failed(QStringLiteral("no window"));
        const Window w = Window(window);
        if (supported(dpy, "_NET_CLOSE_WINDOW")) {
            // Source 2: a pager acting for the user, which window managers
            // honour without focus-stealing checks.
            sendToRoot(dpy, w, "_NET_CLOSE_WINDOW", {CurrentTime, 2, 0, 0, 0});
        } else if (hasProtocol(dpy, w, "WM_DELETE_WINDOW")) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = atom(dpy, "WM_PROTOCOLS");
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(atom(dpy, "WM_DELETE_WINDOW"));
            ev.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, w, False, NoEventMask, &ev);
        } else {
            return ActionResult::notAvailable(
                QStringLiteral("needs a window manager with _NET_CLOSE_WINDOW or a window that accepts "
                               "WM_DELETE_WINDOW"));
        }
        if (const int error = m_connection.sync())
            return ActionResult::failed(QStringLiteral("X error %1 (the window may be gone)").arg(error));
        return ActionResult::done();
    }

    QPoint cursorPos() override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy)
            return QPoint();
        Window rootReturn, child;
        int rootX = 0, rootY = 0, x, y;
        unsigned int mask;
        XQueryPointer(dpy, root(dpy), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
        return QPoint(rootX, rootY);
    }

    WindowId windowFromPoint(QPoint screenPos) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy)
            return 0;
        const Window rootWindow = root(dpy);
        Window topLevel = None;
        int x, y;
        XTranslateCoordinates(dpy, rootWindow, rootWindow, screenPos.x(), screenPos.y(), &x, &y, &topLevel);
        if (topLevel == None)
            return 0;
        // Down through the frame to the client (the window with WM_STATE).
        Window current = topLevel;
        for (int depth = 0; current != None && depth < 64; ++depth) {
            if (hasWmState(dpy, current))
                return WindowId(current);
            Window below = None;
            XTranslateCoordinates(dpy, rootWindow, current, screenPos.x(), screenPos.y(), &x, &y, &below);
            current = below;
        }
        m_connection.takeError();
        return WindowId(topLevel);
    }

    WindowId childWindowFromPoint(WindowId parent, QPoint clientPos) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy || !parent)
            return 0;
        XWindowAttributes parentAttributes;
        if (!XGetWindowAttributes(dpy, Window(parent), &parentAttributes)) {
            m_connection.takeError();
            return 0;
        }
        if (!QRect(0, 0, parentAttributes.width, parentAttributes.height).contains(clientPos))
            return 0;
        const QVector<Window> children = directChildren(dpy, Window(parent));
        // XQueryTree lists bottom to top: the topmost hit wins.
        for (int i = children.size() - 1; i >= 0; --i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (QRect(a.x, a.y, a.width, a.height).contains(clientPos))
                return WindowId(children[i]);
        }
        m_connection.takeError();
        return parent;
    }

    QPoint screenToClient(WindowId window, QPoint screenPos) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy || !window)
            return screenPos;
        int x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(dpy, root(dpy), Window(window), screenPos.x(), screenPos.y(), &x, &y, &child)) {
            m_connection.takeError();
            return screenPos;
        }
        return QPoint(x, y);
    }

    QRect windowRect(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy || !window)
            return QRect();
        XWindowAttributes a;
        int x = 0, y = 0;
        Window child;
        if (!XGetWindowAttributes(dpy, Window(window), &a)
            || !XTranslateCoordinates(dpy, Window(window), root(dpy), 0, 0, &x, &y, &child)) {
            m_connection.takeError();
            return QRect();
        }
        return QRect(x, y, a.width, a.height);
    }

    QVector<WindowId> childWindows(WindowId window) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        QVector<WindowId> all;
        if (!dpy || !window)
            return all;
        QVector<Window> pending = directChildren(dpy, Window(window));
        std::reverse(pending.begin(), pending.end());
        while (!pending.isEmpty() && all.size() < kMaxChildWindows) {
            const Window w = pending.takeLast();
            all << WindowId(w);
            QVector<Window> children = directChildren(dpy, w);
            for (int i = children.size() - 1; i >= 0; --i)
                pending << children[i];
        }
        m_connection.takeError();
        return all;
    }

    bool postHorizontalScroll(WindowId, ScrollRequest, WindowId) override { return false; }

    ActionResult toggleShowingDesktop() override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        if (!dpy)
            return ActionResult::notAvailable(m_connection.unavailableReason());
        if (!supported(dpy, "_NET_SHOWING_DESKTOP"))
            return ActionResult::notAvailable(
                QStringLiteral("needs a window manager with show-desktop (EWMH _NET_SHOWING_DESKTOP)"));
        const bool showing = showingDesktop(dpy);
        sendToRoot(dpy, root(dpy), "_NET_SHOWING_DESKTOP", {showing ? 0 : 1, 0, 0, 0, 0});
        if (const int error = m_connection.sync())
            return ActionResult::failed(QStringLiteral("X error %1").arg(error));
        return ActionResult::done();
    }

    bool isShowingDesktop() override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = display();
        return dpy && showingDesktop(dpy);
    }

private:
    Display *display()
    {
        Display *dpy = m_connection.display();
        if (!dpy && !m_warned) {
            qCWarning(lcWindows).noquote() << "no window service:" << m_connection.unavailableReason();
            m_warned = true;
        } else if (dpy) {
            m_warned = false;
        }
        return dpy;
    }

    static Window root(Display *dpy) { return DefaultRootWindow(dpy); }

    Atom atom(Display *dpy, const char *name)
    {
        auto it = m_atoms.constFind(QByteArray(name));
        if (it != m_atoms.constEnd())
            return *it;
        const Atom a = XInternAtom(dpy, name, False);
        m_atoms.insert(QByteArray(name), a);
        return a;
    }

    QVector<unsigned long> longs(Display *dpy, Window w, Atom property, Atom type)
    {
        QVector<unsigned long> values;
        Atom actualType;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, w, property, 0, kMaxPropertyLongs, False, type, &actualType, &format, &count,
                               &after, &data) == Success
            && data && format == 32 && actualType == type) {
            const auto *items = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values << items[i];
        }
        if (data)
            XFree(data);
        m_connection.takeError();
        return values;
    }

    QByteArray bytes(Display *dpy, Window w, Atom property, Atom type)
    {
        QByteArray value;
        Atom actualType;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, w, property, 0, kMaxPropertyLongs, False, type, &actualType, &format, &count,
                               &after, &data) == Success
            && data && format == 8 && actualType == type)
            value = QByteArray(reinterpret_cast<const char *>(data), int(count));
        if (data)
            XFree(data);
        m_connection.takeError();
        return value;
    }

    bool supported(Display *dpy, const char *name)
    {
        const Atom wanted = atom(dpy, name);
        return longs(dpy, root(dpy), atom(dpy, "_NET_SUPPORTED"), XA_ATOM).contains(wanted)
            && windowManagerRunning(dpy);
    }

    // ICCCM: a running window manager owns the WM_Sn selection.
    bool windowManagerRunning(Display *dpy)
    {
        const QByteArray selection = "WM_S" + QByteArray::number(DefaultScreen(dpy));
        return XGetSelectionOwner(dpy, atom(dpy, selection.constData())) != None;
    }

    bool hasWmState(Display *dpy, Window w)
    {
        const Atom wmState = atom(dpy, "WM_STATE");
        return !longs(dpy, w, wmState, wmState).isEmpty();
    }

    bool maximized(Display *dpy, Window w)
    {
        const QVector<unsigned long> state = longs(dpy, w, atom(dpy, "_NET_WM_STATE"), XA_ATOM);
        return state.contains(atom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT"))
            && state.contains(atom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }

    bool minimized(Display *dpy, Window w)
    {
        const Atom wmState = atom(dpy, "WM_STATE");
        const QVector<unsigned long> state = longs(dpy, w, wmState, wmState);
        if (!state.isEmpty() && state.first() == IconicState)
            return true;
        return longs(dpy, w, atom(dpy, "_NET_WM_STATE"), XA_ATOM).contains(atom(dpy, "_NET_WM_STATE_HIDDEN"));
    }

    bool showingDesktop(Display *dpy)
    {
        const QVector<unsigned long> v = longs(dpy, root(dpy), atom(dpy, "_NET_SHOWING_DESKTOP"), XA_CARDINAL);
        return !v.isEmpty() && v.first() != 0;
    }

    bool hasProtocol(Display *dpy, Window w, const char *protocol)
    {
        Atom *protocols = nullptr;
        int count = 0;
        bool found = false;
        if (XGetWMProtocols(dpy, w, &protocols, &count)) {
            for (int i = 0; i < count; ++i)
                found = found || protocols[i] == atom(dpy, protocol);
            XFree(protocols);
        }
        m_connection.takeError();
        return found;
    }

    void sendToRoot(Display *dpy, Window w, const char *type, std::initializer_list<long> data)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = atom(dpy, type);
        ev.xclient.format = 32;
        int i = 0;
        for (long value : data)
            ev.xclient.data.l[i++] = value;
        XSendEvent(dpy, root(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }

    void changeState(Display *dpy, Window w, bool add, const char *first, const char *second)
    {
        sendToRoot(dpy, w, "_NET_WM_STATE",
                   {add ? 1 : 0, long(atom(dpy, first)), long(atom(dpy, second)), 2, 0});
    }

    void activate(Display *dpy, Window w) { sendToRoot(dpy, w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0}); }

    QVector<Window> directChildren(Display *dpy, Window w)
    {
        QVector<Window> result;
        Window rootReturn, parent;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && int(i) < kMaxChildWindows; ++i)
                result << children[i];
            if (children)
                XFree(children);
        }
        m_connection.takeError();
        return result;
    }

    Window topLevelOf(Display *dpy, Window w)
    {
        const Window rootWindow = root(dpy);
        for (int depth = 0; depth < 64; ++depth) {
            Window rootReturn, parent = None;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            if (parent == rootWindow || parent == None)
                return w;
            w = parent;
        }
        m_connection.takeError();
        return w;
    }

    // The client window in a top-level window (itself without a frame).
    Window clientOf(Display *dpy, Window topLevel)
    {
        QVector<Window> pending{topLevel};
        for (int visited = 0; !pending.isEmpty() && visited < kMaxChildWindows; ++visited) {
            const Window w = pending.takeFirst();
            if (hasWmState(dpy, w))
                return w;
            pending << directChildren(dpy, w);
        }
        return topLevel;
    }

    x11::Connection m_connection;
    QHash<QByteArray, Atom> m_atoms;
    bool m_warned = false;
};

} // namespace

std::unique_ptr<Windows> createLinuxWindows(const QByteArray &display)
{
    return std::make_unique<LinuxWindows>(display);
}

} // namespace platform
