// What a test finds on each kind of virtual X server of the X11 fixture: run
// with one function name, on the server of that kind.
#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace {

struct DisplayCloser
{
    void operator()(Display *d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

QByteArray propertyBytes(Display *d, Window w, const char *name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data)
            == Success
        && actual == type && data)
        value = QByteArray(reinterpret_cast<const char *>(data), int(count * (format == 32 ? sizeof(long) : format / 8)));
    if (data)
        XFree(data);
    return value;
}

Window windowProperty(Display *d, Window w, const char *name)
{
    const QByteArray v = propertyBytes(d, w, name, XA_WINDOW);
    return v.size() == sizeof(long) ? Window(*reinterpret_cast<const long *>(v.constData())) : None;
}

// The EWMH check window of a running window manager, or None.
Window windowManagerCheck(Display *d)
{
    const Window child = windowProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK");
    return child != None && windowProperty(d, child, "_NET_SUPPORTING_WM_CHECK") == child ? child : None;
}

bool trayOwned(Display *d)
{
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, name.constData(), False)) != None;
}

} // namespace

class X11ServerTest : public QObject
{
    Q_OBJECT

    DisplayPtr m_display;

    QList<QRect> screenGeometries() const
    {
        QList<QRect> rects;
        for (const QScreen *s : QGuiApplication::screens())
            rects << s->geometry();
        std::sort(rects.begin(), rects.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
        return rects;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display.reset(XOpenDisplay(nullptr));
        QVERIFY2(m_display, "the test's own X server is not reachable");
    }

    void plainServer()
    {
        QCOMPARE(screenGeometries(), QList<QRect>{QRect(0, 0, 1920, 1080)});
        QCOMPARE(QGuiApplication::primaryScreen()->depth(), 24);
        int event = 0, error = 0, major = 0, minor = 0;
        QVERIFY(XRRQueryExtension(m_display.get(), &event, &error));
        QVERIFY(XRRQueryVersion(m_display.get(), &major, &minor));
        QVERIFY2(major > 1 || (major == 1 && minor >= 2), qPrintable(QString("RANDR %1.%2").arg(major).arg(minor)));
        // Gamma is what the brightness tests need from RANDR.
        XRRScreenResources *resources = XRRGetScreenResources(m_display.get(), DefaultRootWindow(m_display.get()));
        QVERIFY(resources && resources->ncrtc > 0);
        QCOMPARE(XRRGetCrtcGammaSize(m_display.get(), resources->crtcs[0]), 256);
        XRRFreeScreenResources(resources);
        QCOMPARE(windowManagerCheck(m_display.get()), Window(None));
        QVERIFY(!trayOwned(m_display.get()));
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    }

    void windowManager()
    {
        const Window check = windowManagerCheck(m_display.get());
        QVERIFY(check != None);
        const QByteArray name = propertyBytes(m_display.get(), check, "_NET_WM_NAME",
                                         XInternAtom(m_display.get(), "UTF8_STRING", False));
        QCOMPARE(name, QByteArray("Openbox"));
        // A window shown by the test is managed: the manager puts a frame
        // around it and says how thick it is.
        QWidget window;
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(propertyBytes(m_display.get(), Window(window.winId()), "_NET_FRAME_EXTENTS", XA_CARDINAL)
                                         .size()
                                     == int(4 * sizeof(long)),
                                 5000);
        QCOMPARE(screenGeometries(), QList<QRect>{QRect(0, 0, 1920, 1080)});
    }

    void systemTray()
    {
        QVERIFY(trayOwned(m_display.get()));
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        QCOMPARE(windowManagerCheck(m_display.get()), Window(None));
    }

    void twoScreens()
    {
        QCOMPARE(screenGeometries(), (QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}));
        // The pointer can be put on the second screen (XTest motion does not
        // cross between them there; a warp does).
        Display *d = m_display.get();
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 2500, 500);
        XSync(d, False);
        Window root, child;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        QVERIFY(XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask));
        QCOMPARE(QPoint(x, y), QPoint(2500, 500));
        QCOMPARE(QGuiApplication::screenAt(QPoint(x, y))->geometry(), QRect(1920, 0, 1280, 1024));
    }
};

QTEST_MAIN(X11ServerTest)
#include "x11servertest.moc"
