// XTest backend of the input service.
#include "platform/input/input.h"
#include "platform/input/mouseactions.h"
#include "platform/input/sentinputlog.h"
#include "platform/input/xkeymap.h"
#include "platform/x11/xconnection.h"

#include <QLoggingCategory>
#include <QSet>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

Q_LOGGING_CATEGORY(lcXTest, "zb310a.platform.input.xtest")

namespace platform {

namespace {

// X buttons of the wheels: 4 up, 5 down, 6 left, 7 right.
int wheelButton(bool horizontal, int notches)
{
    if (horizontal)
        return notches > 0 ? 7 : 6;
    return notches > 0 ? 4 : 5;
}

class XTestInput final : public Input
{
public:
    explicit XTestInput(QByteArray display) : m_connection(std::move(display)) {}

    ActionResult send(const QVector<InputEvent> &events) override
    {
        QMutexLocker lock(&m_connection.mutex());
        Display *dpy = m_connection.display();
        if (!dpy)
            return ActionResult::notAvailable(m_connection.unavailableReason());
        if (!prepare(dpy))
            return ActionResult::notAvailable(m_reason);
        pumpEvents(dpy);

        // Every key is looked up before anything is sent, so that a key
        // missing from the layout never leaves a modifier pressed.
        QVector<int> keycodes(events.size(), 0);
        for (int i = 0; i < events.size(); ++i) {
            const InputEvent &e = events[i];
            if (e.type != InputEvent::Key)
                continue;
            keycodes[i] = m_keymap.keycodeFor(e.virtualKey);
            if (!keycodes[i])
                return ActionResult::failed(
                    QStringLiteral("the keyboard layout has no key for virtual key %1").arg(e.virtualKey));
        }

        for (int i = 0; i < events.size(); ++i) {
            const InputEvent &e = events[i];
            if (e.type == InputEvent::Key) {
                XTestFakeKeyEvent(dpy, unsigned(keycodes[i]), e.keyUp ? False : True, CurrentTime);
                m_sent.record(ObservedInput::Key, keycodes[i], !e.keyUp);
                continue;
            }
            for (const MouseAction &a : splitMouseEvent(e))
                sendMouse(dpy, a);
        }
        if (const int error = m_connection.sync())
            return ActionResult::failed(QStringLiteral("the X server refused the input (error %1)").arg(error));
        return ActionResult::done();
    }

    bool claimOwnEvent(const ObservedInput &seen) override
    {
        if (seen.sourceDevice >= 0) {
            QMutexLocker lock(&m_connection.mutex());
            Display *dpy = m_connection.display();
            if (!dpy || !knowSourceDevices(dpy) || !m_sourceDevices.contains(seen.sourceDevice))
                return false;
        }
        return m_sent.claim(seen);
    }

    QString describe() const override { return QStringLiteral("XTest"); }

private:
    bool prepare(Display *dpy)
    {
        if (m_prepared && m_keymap.loaded())
            return true;
        if (!m_prepared) {
            int eventBase, errorBase, major, minor;
            if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) {
                m_reason = QStringLiteral("needs the XTEST extension of the X server");
                return false;
            }
            int opcode, xkbError;
            major = XkbMajorVersion;
            minor = XkbMinorVersion;
            if (!XkbQueryExtension(dpy, &opcode, &m_xkbEventBase, &xkbError, &major, &minor)) {
                m_reason = QStringLiteral("needs the XKEYBOARD extension of the X server");
                return false;
            }
            // Layout switches and new keymaps reach this connection as
            // events, read before each send without a round trip.
            XkbSelectEvents(dpy, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                            XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
            XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
            m_prepared = true;
        }
        if (!m_keymap.load(dpy)) {
            m_reason = QStringLiteral("cannot read the keyboard map");
            return false;
        }
        return true;
    }

    void pumpEvents(Display *dpy)
    {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MappingNotify) {
                XRefreshKeyboardMapping(&ev.xmapping);
                m_keymap.invalidate();
            } else if (ev.type == m_xkbEventBase) {
                const auto *xkb = reinterpret_cast<const XkbAnyEvent *>(&ev);
                if (xkb->xkb_type == XkbStateNotify)
                    m_keymap.setGroup(reinterpret_cast<const XkbStateNotifyEvent *>(&ev)->group);
                else
                    m_keymap.invalidate();
            }
        }
        if (!m_keymap.loaded() && !m_keymap.load(dpy))
            qCWarning(lcXTest) << "cannot read the keyboard map";
    }

    void button(Display *dpy, int number, bool press)
    {
        XTestFakeButtonEvent(dpy, unsigned(number), press ? True : False, CurrentTime);
        m_sent.record(ObservedInput::Button, number, press);
    }

    void sendMouse(Display *dpy, const MouseAction &a)
    {
        switch (a.kind) {
        case MouseAction::RelativeMove:
            XTestFakeRelativeMotionEvent(dpy, a.x, a.y, CurrentTime);
            m_sent.record(ObservedInput::Motion, 0, true);
            break;
        case MouseAction::AbsoluteMove: {
            const int screen = DefaultScreen(dpy);
            const long x = long(a.x) * DisplayWidth(dpy, screen) / 65536;
            const long y = long(a.y) * DisplayHeight(dpy, screen) / 65536;
            XTestFakeMotionEvent(dpy, screen, int(x), int(y), CurrentTime);
            m_sent.record(ObservedInput::Motion, 0, true);
            break;
        }
        case MouseAction::Button:
            button(dpy, a.button, a.press);
            break;
        case MouseAction::Wheel:
        case MouseAction::HWheel: {
            const bool horizontal = a.kind == MouseAction::HWheel;
            const int notches = (horizontal ? m_hwheel : m_wheel).add(a.delta);
            for (int n = 0; n < qAbs(notches); ++n) {
                button(dpy, wheelButton(horizontal, notches), true);
                button(dpy, wheelButton(horizontal, notches), false);
            }
            break;
        }
        }
    }

    // The XTest devices (one pointer and one keyboard per master) carry
    // every XTest client's events, ours among them.
    bool knowSourceDevices(Display *dpy)
    {
        if (m_sourceDevicesKnown)
            return true;
        int opcode, event, error;
        if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error))
            return false;
        int major = 2, minor = 2;
        if (XIQueryVersion(dpy, &major, &minor) != Success)
            return false;
        const Atom xtestAtom = XInternAtom(dpy, "XTEST Device", True);
        if (xtestAtom == None)
            return false;
        int count = 0;
        XIDeviceInfo *devices = XIQueryDevice(dpy, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            int propertyCount = 0;
            Atom *properties = XIListProperties(dpy, devices[i].deviceid, &propertyCount);
            for (int p = 0; p < propertyCount; ++p) {
                if (properties[p] == xtestAtom)
                    m_sourceDevices.insert(devices[i].deviceid);
            }
            XFree(properties);
        }
        XIFreeDeviceInfo(devices);
        m_sourceDevicesKnown = !m_sourceDevices.isEmpty();
        return m_sourceDevicesKnown;
    }

    x11::Connection m_connection;
    XKeymap m_keymap;
    bool m_prepared = false;
    int m_xkbEventBase = -1;
    QString m_reason;
    SentInputLog m_sent;
    WheelAccumulator m_wheel;
    WheelAccumulator m_hwheel;
    QSet<int> m_sourceDevices;
    bool m_sourceDevicesKnown = false;
};

} // namespace

std::unique_ptr<Input> createXTestInput(const QByteArray &display)
{
    return std::make_unique<XTestInput>(display);
}

} // namespace platform
