#include "platform/pointerhook/pointerhook.h"
#include "platform/pointerhook/pointerhooklog.h"
#include "platform/x11/xconnection.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>

namespace platform {

namespace {

// Raw events carry no pointer position: after the events that reached us
// together, one XQueryPointer gives the position (and the round trip that
// comes with it is paid once per batch, not once per event).
class X11PointerHook final : public PointerHook
{
public:
    // Events of one batch; a flood is handled in batches of this size.
    static constexpr int kBatch = 64;
    // Batches per wake-up before the thread's event loop gets a turn (a
    // queued stop must not wait behind a flood).
    static constexpr int kBatchesPerWake = 16;

    explicit X11PointerHook(const QByteArray &display) : m_connection(display), m_displayName(display) {}
    ~X11PointerHook() override { remove(); }

    bool install(PointerObserver *observer) override;
    void remove() override;
    bool isInstalled() const override { return m_notifier != nullptr; }
    QString describe() const override;

private:
    struct Pending
    {
        PointerEvent::Kind kind;
        bool held;
    };

    void readEvents();
    void deliverBatch(Display *display);

    x11::Connection m_connection;
    QByteArray m_displayName;
    PointerObserver *m_observer = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QObject m_context; // continuations of a long flood run on the hook's thread
    int m_opcode = 0;
    unsigned m_heldButtons = 0; // bit n: button n held (wheel buttons never)
    std::array<Pending, kBatch> m_pending{};
    int m_pendingCount = 0;
    bool m_delivering = false;
};

bool isWheelButton(int button)
{
    return button >= 4 && button <= 7;
}

bool X11PointerHook::install(PointerObserver *observer)
{
    if (m_notifier)
        return true;
    QMutexLocker lock(&m_connection.mutex());
    Display *display = m_connection.display();
    if (!display) {
        qCWarning(lcPointerHook).noquote() << "no pointer hook:" << m_connection.unavailableReason();
        return false;
    }
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error)) {
        qCWarning(lcPointerHook) << "no pointer hook: the X server has no XInput extension";
        return false;
    }
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        qCWarning(lcPointerHook) << "no pointer hook: the X server has no XInput 2";
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    const Window root = DefaultRootWindow(display);
    XISelectEvents(display, root, &mask, 1);

    // Buttons already held when the hook starts (core state: 1-3).
    Window rootReturn = 0;
    Window child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned state = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &state);
    m_heldButtons = 0;
    if (state & Button1Mask)
        m_heldButtons |= 1u << 1;
    if (state & Button2Mask)
        m_heldButtons |= 1u << 2;
    if (state & Button3Mask)
        m_heldButtons |= 1u << 3;
    if (const int failed = m_connection.sync()) {
        qCWarning(lcPointerHook) << "no pointer hook: selecting raw events failed with X error" << failed;
        return false;
    }
    m_observer = observer;
    m_pendingCount = 0;
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
    qCDebug(lcPointerHook).noquote() << "pointer hook installed:" << describe();
    return true;
}

void X11PointerHook::remove()
{
    if (!m_notifier)
        return;
    // Removed from inside a delivery: the notifier is the sender of the
    // signal being handled.
    if (m_delivering)
        m_notifier->deleteLater();
    else
        delete m_notifier;
    m_notifier = nullptr;
    m_observer = nullptr;
    m_pendingCount = 0;
    QMutexLocker lock(&m_connection.mutex());
    if (Display *display = m_connection.display()) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        m_connection.sync();
        // Events read before the selection ended are dropped.
        XEvent event;
        while (XPending(display))
            XNextEvent(display, &event);
    }
}

QString X11PointerHook::describe() const
{
    const QByteArray name = m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName;
    return QStringLiteral("XInput2 raw events on %1").arg(QString::fromLocal8Bit(name));
}

void X11PointerHook::readEvents()
{
    if (!m_notifier)
        return;
    QMutexLocker lock(&m_connection.mutex());
    Display *display = m_connection.display();
    if (!display) {
        // The server went away: nothing more will come.
        qCWarning(lcPointerHook).noquote() << "pointer hook ended:" << m_connection.unavailableReason();
        m_notifier->setEnabled(false);
        return;
    }
    for (int batches = 0; batches < kBatchesPerWake; ++batches) {
        XEvent event;
        while (m_pendingCount < kBatch && XPending(display)) {
            XNextEvent(display, &event);
            XGenericEventCookie *cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode)
                continue;
            if (cookie->evtype == XI_RawMotion) {
                m_pending[m_pendingCount++] = {PointerEvent::Move, m_heldButtons != 0};
                continue;
            }
            if (cookie->evtype != XI_RawButtonPress && cookie->evtype != XI_RawButtonRelease)
                continue;
            if (!XGetEventData(display, cookie))
                continue;
            const int button = static_cast<const XIRawEvent *>(cookie->data)->detail;
            XFreeEventData(display, cookie);
            const bool press = cookie->evtype == XI_RawButtonPress;
            if (isWheelButton(button)) {
                if (press)
                    m_pending[m_pendingCount++] = {PointerEvent::Wheel, m_heldButtons != 0};
                continue;
            }
            if (button > 0 && button < 32) {
                if (press)
                    m_heldButtons |= 1u << button;
                else
                    m_heldButtons &= ~(1u << button);
            }
            m_pending[m_pendingCount++] = {press ? PointerEvent::Press : PointerEvent::Release,
                                           m_heldButtons != 0};
        }
        if (m_pendingCount == 0)
            return;
        deliverBatch(display);
        if (!m_notifier) // the observer removed the hook
            return;
    }
    // A flood: let the event loop run, then go on with what Xlib holds
    // already (the socket notifier would not see it).
    if (XEventsQueued(display, QueuedAlready) > 0)
        QMetaObject::invokeMethod(&m_context, [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11PointerHook::deliverBatch(Display *display)
{
    Window root = 0;
    Window child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned state = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &state);
    const int count = m_pendingCount;
    m_pendingCount = 0;
    PointerObserver *observer = m_observer;
    // The observer runs without our lock: it may remove the hook.
    m_connection.mutex().unlock();
    m_delivering = true;
    for (int i = 0; i < count && m_notifier; ++i) {
        PointerEvent event;
        event.kind = m_pending[i].kind;
        event.x = x;
        event.y = y;
        event.buttonHeld = m_pending[i].held;
        observer->pointerEvent(event);
    }
    m_delivering = false;
    m_connection.mutex().lock();
}

} // namespace

std::unique_ptr<PointerHook> createX11PointerHook(const QByteArray &display)
{
    return std::make_unique<X11PointerHook>(display);
}

} // namespace platform
