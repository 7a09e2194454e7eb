#include "tests/x11/rawrecorder.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <time.h>

namespace {

qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

QString RawEvent::toString() const
{
    switch (type) {
    case KeyDown: return QStringLiteral("key %1 down").arg(detail);
    case KeyUp: return QStringLiteral("key %1 up").arg(detail);
    case ButtonDown: return QStringLiteral("button %1 down").arg(detail);
    case ButtonUp: return QStringLiteral("button %1 up").arg(detail);
    case Motion: return QStringLiteral("motion");
    }
    return QString();
}

RawEventRecorder::~RawEventRecorder()
{
    stop();
}

bool RawEventRecorder::start(const QByteArray &display, bool withMotion)
{
    m_name = display;
    m_display = XOpenDisplay(display.constData());
    if (!m_display)
        return false;
    int event, error;
    int major = 2, minor = 2;
    if (!XQueryExtension(m_display, "XInputExtension", &m_opcode, &event, &error)
        || XIQueryVersion(m_display, &major, &minor) != Success) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return false;
    }
    m_withMotion = withMotion;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    if (withMotion)
        XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    // The highest keycode has no symbol in any ordinary map: a safe sentinel.
    int minKeycode = 8, maxKeycode = 255;
    XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
    m_sentinel = maxKeycode;
    XSync(m_display, False);
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void RawEventRecorder::stop()
{
    if (m_thread.joinable()) {
        m_running = false;
        m_thread.join();
    }
    if (m_display) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

void RawEventRecorder::run()
{
    const int fd = ConnectionNumber(m_display);
    while (m_running) {
        pollfd p{fd, POLLIN, 0};
        {
            std::lock_guard<std::mutex> x(m_xlock);
            if (XPending(m_display) == 0)
                p.revents = 0;
            else
                p.revents = POLLIN;
        }
        if (!p.revents && ::poll(&p, 1, 20) <= 0)
            continue;
        std::lock_guard<std::mutex> x(m_xlock);
        while (XPending(m_display)) {
            XEvent ev;
            XNextEvent(m_display, &ev);
            const qint64 now = monotonicNs();
            XGenericEventCookie *cookie = &ev.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display, cookie))
                continue;
            const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
            RawEvent e;
            e.detail = raw->detail;
            e.sourceDevice = raw->sourceid;
            e.serverTime = raw->time;
            e.receivedNs = now;
            bool keep = true;
            switch (cookie->evtype) {
            case XI_RawKeyPress: e.type = RawEvent::KeyDown; break;
            case XI_RawKeyRelease: e.type = RawEvent::KeyUp; break;
            case XI_RawButtonPress: e.type = RawEvent::ButtonDown; break;
            case XI_RawButtonRelease: e.type = RawEvent::ButtonUp; break;
            case XI_RawMotion: e.type = RawEvent::Motion; break;
            default: keep = false;
            }
            // Scroll buttons emulated for smooth-scrolling devices are
            // reported twice; the emulated copy is flagged.
            if (raw->flags & XIPointerEmulated)
                keep = false;
            XFreeEventData(m_display, cookie);
            if (!keep)
                continue;
            std::lock_guard<std::mutex> l(m_lock);
            if ((e.type == RawEvent::KeyUp) && e.detail == m_sentinel) {
                ++m_sentinelsSeen;
                m_beforeSentinel = m_events.size();
            }
            else if (!(e.type == RawEvent::KeyDown && e.detail == m_sentinel))
                m_events << e;
            m_changed.notify_all();
        }
    }
}

QVector<RawEvent> RawEventRecorder::drain(int timeoutMs, bool *ok)
{
    if (ok)
        *ok = false;
    int target;
    {
        std::lock_guard<std::mutex> l(m_lock);
        target = m_sentinelsSeen + 1;
    }
    {
        std::lock_guard<std::mutex> x(m_xlock);
        XTestFakeKeyEvent(m_display, unsigned(m_sentinel), True, CurrentTime);
        XTestFakeKeyEvent(m_display, unsigned(m_sentinel), False, CurrentTime);
        XSync(m_display, False);
    }
    std::unique_lock<std::mutex> l(m_lock);
    if (!m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return m_sentinelsSeen >= target; }))
        return {};
    if (ok)
        *ok = true;
    QVector<RawEvent> events = m_events.mid(0, m_beforeSentinel);
    m_events.remove(0, m_beforeSentinel);
    m_beforeSentinel = 0;
    return events;
}

bool RawEventRecorder::waitForCount(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return m_events.size() >= count; });
}

QVector<RawEvent> RawEventRecorder::events()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_events;
}

void RawEventRecorder::clear()
{
    std::lock_guard<std::mutex> l(m_lock);
    m_events.clear();
    m_beforeSentinel = 0;
}

QStringList RawEventRecorder::describe(const QVector<RawEvent> &events)
{
    QStringList lines;
    for (const RawEvent &e : events)
        lines << e.toString();
    return lines;
}

void RawEventRecorder::clickAsAnotherClient(int button)
{
    std::lock_guard<std::mutex> x(m_xlock);
    XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
    XSync(m_display, False);
}

int RawEventRecorder::keycodeOf(unsigned long keysym)
{
    // A fresh connection reads the current map (a layout may just have
    // changed).
    Display *dpy = XOpenDisplay(m_name.constData());
    if (!dpy)
        return 0;
    const int keycode = XKeysymToKeycode(dpy, KeySym(keysym));
    XCloseDisplay(dpy);
    return keycode;
}
