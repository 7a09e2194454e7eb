#include "platform/x11/xconnection.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <X11/Xlib.h>

#include <mutex>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcX11, "zb310a.platform.x11")

namespace platform::x11 {

namespace {

struct DisplayState
{
    int firstError = 0;
    bool lost = false;
};

// Displays of our backends and their recorded errors. The Xlib error
// handler is process-wide, so errors of other displays (the toolkit's) go to
// the handler that was there before ours.
std::mutex g_registryMutex;
std::unordered_map<Display *, DisplayState> g_displays;
XErrorHandler g_previousHandler = nullptr;
bool g_handlerInstalled = false;

int recordError(Display *display, XErrorEvent *event)
{
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = g_displays.find(display);
        if (it != g_displays.end()) {
            if (!it->second.firstError)
                it->second.firstError = event->error_code;
            return 0;
        }
        previous = g_previousHandler;
    }
    return previous ? previous(display, event) : 0;
}

// Called after Xlib's fatal-error handler when the server goes away:
// returning leaves the display marked broken instead of ending the process.
void survivableIoError(Display *display, void *)
{
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = g_displays.find(display);
        if (it != g_displays.end()) {
            if (it->second.lost)
                return;
            it->second.lost = true;
        }
    }
    qCWarning(lcX11) << "connection to the X server lost";
}

qint64 nowMs()
{
    static QElapsedTimer clock;
    static std::once_flag started;
    std::call_once(started, [] { clock.start(); });
    return clock.elapsed();
}

} // namespace

Connection::Connection(QByteArray displayName) : m_name(std::move(displayName)) {}

Connection::~Connection()
{
    if (!m_display)
        return;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        if (g_displays[m_display].lost)
            return;
        g_displays.erase(m_display);
    }
    XCloseDisplay(m_display);
}

Display *Connection::display()
{
    if (m_display) {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        if (!g_displays[m_display].lost)
            return m_display;
        // A lost display stays registered (and unused) so that late calls
        // into it never reach the default handlers.
        m_reason = QStringLiteral("the connection to the X server was lost");
        return nullptr;
    }
    const qint64 now = nowMs();
    if (m_lastAttemptMs >= 0 && now - m_lastAttemptMs < 1000)
        return nullptr;
    m_lastAttemptMs = now;

    const QByteArray name = m_name.isEmpty() ? qgetenv("DISPLAY") : m_name;
    if (name.isEmpty()) {
        m_reason = QStringLiteral("needs an X11 session (DISPLAY is not set)");
        return nullptr;
    }
    Display *display = XOpenDisplay(name.constData());
    if (!display) {
        m_reason = QStringLiteral("cannot open the X display %1").arg(QString::fromLocal8Bit(name));
        qCWarning(lcX11).noquote() << m_reason;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_displays[display] = DisplayState();
        if (!g_handlerInstalled) {
            g_previousHandler = XSetErrorHandler(recordError);
            g_handlerInstalled = true;
        }
    }
    XSetIOErrorExitHandler(display, survivableIoError, nullptr);
    m_display = display;
    m_reason.clear();
    return m_display;
}

int Connection::sync()
{
    if (!m_display)
        return 0;
    XSync(m_display, False);
    return takeError();
}

int Connection::takeError()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_displays.find(m_display);
    if (it == g_displays.end())
        return 0;
    const int error = it->second.firstError;
    it->second.firstError = 0;
    return error;
}

} // namespace platform::x11
