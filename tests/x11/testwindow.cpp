#include "tests/x11/testwindow.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

TestWindow::TestWindow(const QByteArray &display, const QString &title, const QString &className,
                       const QRect &geometry)
{
    m_display = XOpenDisplay(display.constData());
    if (!m_display)
        return;
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), geometry.x(), geometry.y(),
                                   unsigned(geometry.width()), unsigned(geometry.height()), 0,
                                   BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    const QByteArray utf8Title = title.toUtf8();
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False),
                    XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(utf8Title.constData()), utf8Title.size());
    XStoreName(m_display, m_window, utf8Title.constData());
    QByteArray name = className.toLower().toLatin1();
    QByteArray cls = className.toLatin1();
    XClassHint hint{name.data(), cls.data()};
    XSetClassHint(m_display, m_window, &hint);
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = geometry.x();
    size.y = geometry.y();
    size.width = geometry.width();
    size.height = geometry.height();
    XSetWMNormalHints(m_display, m_window, &size);
    Atom deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m_display, m_window, &deleteWindow, 1);
    XSelectInput(m_display, m_window, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    waitUntil([this] { return isMapped(); }, 5000);
}

TestWindow::~TestWindow()
{
    if (!m_display)
        return;
    if (m_window)
        XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void TestWindow::pump()
{
    if (!m_display)
        return;
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    while (XPending(m_display)) {
        XEvent ev;
        XNextEvent(m_display, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == protocols
            && Atom(ev.xclient.data.l[0]) == deleteWindow)
            m_closeRequested = true;
    }
}

bool TestWindow::waitUntil(const std::function<bool()> &check, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        pump();
        if (check())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
}

int TestWindow::wmState()
{
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    int state = 0;
    if (XGetWindowProperty(m_display, m_window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success && data && count > 0)
        state = int(reinterpret_cast<const unsigned long *>(data)[0]);
    if (data)
        XFree(data);
    return state;
}

QStringList TestWindow::netWmState()
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    QStringList names;
    if (XGetWindowProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_STATE", False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success && data) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(m_display, atoms[i]);
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    return names;
}

bool TestWindow::isMapped()
{
    XWindowAttributes a;
    return XGetWindowAttributes(m_display, m_window, &a) && a.map_state == IsViewable;
}

quint64 TestWindow::activeWindow()
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    quint64 active = 0;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                           XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success && data && count == 1)
        active = reinterpret_cast<const unsigned long *>(data)[0];
    if (data)
        XFree(data);
    return active;
}

bool TestWindow::activate(int timeoutMs)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = m_window;
    ev.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XSync(m_display, False);
    return waitUntil([this] { return activeWindow() == m_window; }, timeoutMs);
}

void TestWindow::focus()
{
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

quint64 TestWindow::addChild(const QString &className, const QRect &geometry)
{
    const int screen = DefaultScreen(m_display);
    const Window child = XCreateSimpleWindow(m_display, m_window, geometry.x(), geometry.y(),
                                             unsigned(geometry.width()), unsigned(geometry.height()), 0,
                                             BlackPixel(m_display, screen), BlackPixel(m_display, screen));
    QByteArray name = className.toLower().toLatin1();
    QByteArray cls = className.toLatin1();
    XClassHint hint{name.data(), cls.data()};
    XSetClassHint(m_display, child, &hint);
    XMapWindow(m_display, child);
    XSync(m_display, False);
    return child;
}

void TestWindow::warpPointer(int x, int y)
{
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
    XSync(m_display, False);
}
