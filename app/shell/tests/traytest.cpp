// The tray icon: its own rules (which clicks count, what an entry's callback
// gets), and the program's icon in a real tray (trayer on a virtual X
// server), clicked and its menu used through the X server like a user would.
#include "app/settings/kconfigcommon.h"
#include "app/shell/ksystemtrayicon.h"
#include "app/shell/uimanager.h"
#include "platform/services.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>

#include <functional>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// A real pointer press through the X server.
class FakePointer
{
public:
    FakePointer() : m_display(XOpenDisplay(nullptr)) {}
    ~FakePointer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }
    void click(const QPoint &at, unsigned button = 1)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display *m_display;
};

// Whether a window of that title is mapped on the X server, whoever owns it.
bool windowShown(const char *title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    std::function<bool(Window, int)> search = [&](Window window, int depth) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            const bool match = qstrcmp(name, title) == 0;
            XFree(name);
            XWindowAttributes attributes;
            if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
                return true;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (depth > 8 || !XQueryTree(display, window, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i)
            found = search(children[i], depth + 1);
        if (children)
            XFree(children);
        return found;
    };
    const bool found = search(DefaultRootWindow(display), 0);
    XCloseDisplay(display);
    return found;
}

} // namespace

class TrayTest : public QObject
{
    Q_OBJECT

private slots:

    void onlyASingleClickCounts_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("clicks");
        QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << 1;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 0;
        QTest::newRow("context click") << int(QSystemTrayIcon::Context) << 0;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0;
    }
    void onlyASingleClickCounts()
    {
        QFETCH(int, reason);
        QFETCH(int, clicks);
        KSystemTrayIcon tray;
        QSignalSpy spy(&tray, &KSystemTrayIcon::sigTrayIconClicked);
        emit tray.systemTrayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(spy.size(), clicks);
    }

    void entriesCallTheirCallbacks()
    {
        KSystemTrayIcon tray;
        QStringList received;
        tray.addAction(QIcon(), "Show", [&](QString &text) { received << text; });
        tray.addAction(QIcon(), "Nothing");
        const QList<QAction *> entries = tray.contextMenu()->actions();
        QCOMPARE(entries.size(), 2);
        entries[1]->trigger(); // no callback: nothing happens
        entries[0]->trigger();
        QCOMPARE(received, QStringList({"Show"}));
    }

    void programIconInTheTray()
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("needs a system tray (run under trayer)");
        FakePointer pointer;
        QVERIFY(pointer.ok());
        KConfigCommon::instance()->setLanguage("en");
        UIManager manager;
        QVERIFY(manager.initUI());
        QSystemTrayIcon *icon = manager.tray()->systemTrayIcon();
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->toolTip(), QString("ZB310ADriver Running..."));
        QVERIFY(!icon->icon().isNull());
        QTRY_VERIFY(icon->geometry().isValid() && !icon->geometry().isEmpty());
        QSignalSpy show(&manager, &UIManager::sigSetWindowStatus);

        // A click on the icon shows the window (clicked again while the tray
        // is still taking the icon in).
        for (int attempt = 0; attempt < 20 && show.isEmpty(); ++attempt) {
            pointer.click(icon->geometry().center());
            show.wait(250);
        }
        QCOMPARE(show.size(), 1);
        QCOMPARE(show[0][0].toBool(), true);

        // Its menu: "Show", then "Close" ends the event loop with 0.
        QMenu *menu = manager.tray()->contextMenu();
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QString("Show"));
        QCOMPARE(entries[1]->text(), QString("Close"));
        pointer.click(icon->geometry().center(), 3);
        QTRY_VERIFY(menu->isVisible());
        pointer.click(menu->mapToGlobal(menu->actionGeometry(entries[0]).center()));
        QTRY_COMPARE(show.size(), 2);
        QTRY_VERIFY(!menu->isVisible());

        QTimer::singleShot(0, [&] { pointer.click(icon->geometry().center(), 3); });
        QTimer::singleShot(500, [&] {
            if (menu->isVisible())
                pointer.click(menu->mapToGlobal(menu->actionGeometry(entries[1]).center()));
        });
        QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!icon->isVisible());
    }

    // The program itself on a desktop without a tray: it says so once and
    // shows its window instead of running invisibly, and its pages print no
    // warning although some back ends are not there.
    void noTray()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("needs a desktop without a system tray (plain Xvfb)");
        QVERIFY(!windowShown("ZB310ADriver"));
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ZB310A_DRIVER_EXE, {"-simulator"});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown("ZB310ADriver"), 60000);
        // The main page follows the welcome animation; give it time to load.
        QByteArray output;
        // Generous: a sanitizer build on a busy machine loads the pages slowly.
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("切换页面: Main"), 60000);
        QTest::qWait(1000);
        output += program.readAll();
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        output += program.readAll();
        const QString log = QString::fromUtf8(output);
        QCOMPARE(log.count("This desktop has no system tray"), 1);
        for (const QString &line : log.split('\n'))
            QVERIFY2(!line.contains("qrc:/") && !line.contains("Error:"), qPrintable(line));
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    // The interface manager's LAN list reaches the switching controller and its devices.
    platform::Services::install(platform::Services::simulatedProfile());
    TrayTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "traytest.moc"
