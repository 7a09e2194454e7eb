// The X11 window service against a real window manager (openbox under a
// virtual X server) and against a bare server: the test fixture runs the
// bare-server function on a server without a window manager, the others on
// one with openbox.
#include "platform/windows/windows.h"
#include "tests/x11/testwindow.h"

#include <QtTest>

using platform::ActionResult;
using platform::ShowCommand;

class WindowsX11Test : public QObject
{
    Q_OBJECT

private:
    QByteArray m_display;
    std::unique_ptr<platform::Windows> m_windows;
    std::unique_ptr<TestWindow> m_window;
    const QString m_title = QStringLiteral("notes – café.txt");

private slots:
    void initTestCase()
    {
        m_display = qgetenv("DISPLAY");
        QVERIFY2(!m_display.isEmpty(), "runs on the virtual X server of its test fixture");
        m_windows = platform::createLinuxWindows(m_display);
    }

    void init()
    {
        if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("bareServer"))
            return;
        m_window = std::make_unique<TestWindow>(m_display, m_title, QStringLiteral("ZbTestApp"),
                                                QRect(300, 200, 640, 480));
        QVERIFY(m_window->isValid());
        QVERIFY(m_window->waitUntil([this] { return m_window->wmState() == 1; }));
        QVERIFY(m_window->activate());
    }
    void cleanup() { m_window.reset(); }

    void queries()
    {
        const platform::WindowId id = m_window->id();
        QCOMPARE(m_windows->foregroundWindow(), id);
        QCOMPARE(m_windows->windowTitle(id), m_title);
        QCOMPARE(m_windows->className(id), QStringLiteral("ZbTestApp"));
        QVERIFY(!m_windows->isMaximized(id));
        QVERIFY(!m_windows->isMinimized(id));
        QCOMPARE(m_windows->windowRect(id).size(), QSize(640, 480));

        const QRect rect = m_windows->windowRect(id);
        const QPoint inside = rect.center();
        m_window->warpPointer(inside.x(), inside.y());
        QCOMPARE(m_windows->cursorPos(), inside);
        QCOMPARE(m_windows->windowFromPoint(inside), id); // the client, not the frame
        QCOMPARE(m_windows->screenToClient(id, inside), inside - rect.topLeft());
        QCOMPARE(m_windows->windowFromPoint(QPoint(5, 1075)), platform::WindowId(0)); // bare desktop

        // Gone windows answer empty, without taking the program down.
        QCOMPARE(m_windows->windowTitle(0x7fffff0), QString());
        QCOMPARE(m_windows->windowRect(0x7fffff0), QRect());
    }

    void childWindows()
    {
        const platform::WindowId id = m_window->id();
        const platform::WindowId bar = m_window->addChild(QStringLiteral("ScrollBar"), QRect(0, 460, 640, 20));
        QCOMPARE(m_windows->childWindows(id), QVector<platform::WindowId>{bar});
        QCOMPARE(m_windows->className(bar), QStringLiteral("ScrollBar"));
        QCOMPARE(m_windows->childWindowFromPoint(id, QPoint(10, 470)), bar);
        QCOMPARE(m_windows->childWindowFromPoint(id, QPoint(10, 10)), id);
        QCOMPARE(m_windows->childWindowFromPoint(id, QPoint(700, 10)), platform::WindowId(0));
        const QRect parent = m_windows->windowRect(id);
        QCOMPARE(m_windows->windowRect(bar), QRect(parent.left(), parent.top() + 460, 640, 20));
        // X11 has no scroll-bar messages.
        QVERIFY(!m_windows->postHorizontalScroll(id, platform::ScrollRequest::LineLeft, bar));
    }

    void maximiseAndRestore()
    {
        const platform::WindowId id = m_window->id();
        QVERIFY(m_windows->showWindow(id, ShowCommand::Maximize).ok());
        QVERIFY(m_window->waitUntil([this] {
            const QStringList state = m_window->netWmState();
            return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
        }));
        QVERIFY(m_windows->isMaximized(id));
        QVERIFY(m_windows->showWindow(id, ShowCommand::Restore).ok());
        QVERIFY(m_window->waitUntil([&] { return !m_windows->isMaximized(id); }));
    }

    void minimiseAndRestore()
    {
        const platform::WindowId id = m_window->id();
        QVERIFY(m_windows->showWindow(id, ShowCommand::Minimize).ok());
        QVERIFY(m_window->waitUntil([this] { return m_window->wmState() == 3; }));
        QVERIFY(m_windows->isMinimized(id));
        QVERIFY(m_windows->showWindow(id, ShowCommand::Restore).ok());
        QVERIFY(m_window->waitUntil([this] { return m_window->wmState() == 1; }));
        QVERIFY(!m_windows->isMinimized(id));
    }

    void close()
    {
        QVERIFY(m_windows->closeWindow(m_window->id()).ok());
        QVERIFY(m_window->waitUntil([this] { return m_window->closeRequested(); }));
    }

    void showDesktop()
    {
        QVERIFY(!m_windows->isShowingDesktop());
        QVERIFY(m_windows->toggleShowingDesktop().ok());
        QVERIFY(m_window->waitUntil([&] { return m_windows->isShowingDesktop(); }));
        QVERIFY(m_window->waitUntil([this] { return !m_window->isMapped(); }));
        QVERIFY(m_windows->toggleShowingDesktop().ok());
        QVERIFY(m_window->waitUntil([&] { return !m_windows->isShowingDesktop(); }));
        QVERIFY(m_window->waitUntil([this] { return m_window->isMapped(); }));
    }

    // Without a window manager: the focus names the foreground window, a
    // polite close still reaches the window, the rest is not available.
    void bareServer()
    {
        auto windows = platform::createLinuxWindows(m_display);
        TestWindow window(m_display, QStringLiteral("plain"), QStringLiteral("Plain"), QRect(10, 10, 200, 100));
        QVERIFY(window.isValid());
        window.focus();
        QCOMPARE(windows->foregroundWindow(), window.id());
        QCOMPARE(windows->windowFromPoint(QPoint(50, 50)), window.id());

        const ActionResult maximise = windows->showWindow(window.id(), ShowCommand::Maximize);
        QCOMPARE(maximise.status, ActionResult::NotAvailable);
        QVERIFY(maximise.detail.contains(QLatin1String("window manager")));
        QCOMPARE(windows->showWindow(window.id(), ShowCommand::Minimize).status, ActionResult::NotAvailable);
        QCOMPARE(windows->toggleShowingDesktop().status, ActionResult::NotAvailable);

        QVERIFY(windows->closeWindow(window.id()).ok());
        QVERIFY(window.waitUntil([&] { return window.closeRequested(); }));
    }
};

QTEST_GUILESS_MAIN(WindowsX11Test)
#include "windowsx11test.moc"
