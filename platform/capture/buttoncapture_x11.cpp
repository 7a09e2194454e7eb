// XInput2 backends of the button capture service.
#include "platform/capture/buttoncapture.h"
#include "platform/input/input.h"
#include "platform/inputdevices/inputdevices.h"
#include "platform/x11/xconnection.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QVector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

// Debug lines (one per grabbed event) only on request: QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcCaptureX11, "zb310a.platform.capture.x11", QtInfoMsg)

namespace platform {

namespace {

// X button numbers of the capturable buttons.
struct ButtonNumber
{
    quint32 bit;
    int x;
};
constexpr ButtonNumber kButtons[] = {
    {CaptureButton::Right, 3},
    {CaptureButton::Middle, 2},
    {CaptureButton::Back, 8},
    {CaptureButton::Forward, 9},
};

quint32 bitOfXButton(int x)
{
    for (const ButtonNumber &b : kButtons)
        if (b.x == x)
            return b.bit;
    return 0;
}

// "evdev:/dev/input/event7#..." -> "/dev/input/event7"; "xi:Xvfb mouse#..." -> "Xvfb mouse".
QString locatorOf(const QString &listName)
{
    const QString head = listName.section(QLatin1Char('#'), 0, 0);
    const int colon = head.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : head.mid(colon + 1);
}

// An XInput2 connection of its own, read on the owner's thread, with the
// source devices of its events mapped to the input-device list.
class XiSession
{
public:
    XiSession(InputDevices &devices, QByteArray display) : m_connection(std::move(display)), m_devices(devices) {}
    ~XiSession() { close(); }

    // With the connection's lock held.
    bool open(QString *error)
    {
        Display *dpy = m_connection.display();
        if (!dpy) {
            *error = m_connection.unavailableReason();
            return false;
        }
        int event, errorBase;
        if (!XQueryExtension(dpy, "XInputExtension", &m_opcode, &event, &errorBase)) {
            *error = QStringLiteral("needs the XInput extension of the X server");
            return false;
        }
        int major = 2, minor = 2;
        if (XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
            *error = QStringLiteral("needs XInput 2.2 (the server has %1.%2)").arg(major).arg(minor);
            return false;
        }
        return true;
    }

    void listen(std::function<void(XIDeviceEvent *, XIRawEvent *)> handler)
    {
        m_handler = std::move(handler);
        if (m_notifier)
            return;
        Display *dpy = m_connection.display();
        m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { pump(); });
    }

    // Events that a round trip (a sync, a device query) read into Xlib's
    // queue wake no socket notifier: read them on the next loop pass.
    void pumpSoon()
    {
        if (m_notifier)
            QMetaObject::invokeMethod(m_notifier.get(), [this] { pump(); }, Qt::QueuedConnection);
    }

    // With the lock held: hands every event read or readable now to the
    // handler (none when it is empty: the events are dropped).
    void pumpLocked()
    {
        Display *dpy = m_connection.display();
        if (!dpy)
            return;
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.xcookie.type != GenericEvent || ev.xcookie.extension != m_opcode || !XGetEventData(dpy, &ev.xcookie))
                continue;
            switch (ev.xcookie.evtype) {
            case XI_HierarchyChanged:
                m_sourceNames.clear();
                break;
            case XI_ButtonPress:
            case XI_ButtonRelease:
                if (m_handler)
                    m_handler(static_cast<XIDeviceEvent *>(ev.xcookie.data), nullptr);
                break;
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                if (m_handler)
                    m_handler(nullptr, static_cast<XIRawEvent *>(ev.xcookie.data));
                break;
            default:
                break;
            }
            XFreeEventData(dpy, &ev.xcookie);
        }
    }

    void close()
    {
        m_notifier.reset();
        m_handler = nullptr;
    }

    void refreshDevices()
    {
        m_list.clear();
        if (!m_devices.list(&m_list))
            qCWarning(lcCaptureX11) << "the input-device list cannot be read; no press names its device";
        m_sourceNames.clear();
    }

    // With the lock held: the list name of an X source device, empty when
    // it is not in the list.
    QString sourceName(int sourceId)
    {
        auto cached = m_sourceNames.constFind(sourceId);
        if (cached != m_sourceNames.constEnd())
            return *cached;
        Display *dpy = m_connection.display();
        QString xiName, node;
        int count = 0;
        if (XIDeviceInfo *info = XIQueryDevice(dpy, sourceId, &count)) {
            if (count > 0 && info[0].name)
                xiName = QString::fromUtf8(info[0].name);
            XIFreeDeviceInfo(info);
        }
        const Atom nodeAtom = XInternAtom(dpy, "Device Node", True);
        if (nodeAtom != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            // A device node is a short path; 256 bytes bound what we read.
            if (XIGetProperty(dpy, sourceId, nodeAtom, 0, 64, False, XA_STRING, &type, &format, &items, &after,
                              &data) == Success
                && data) {
                if (type == XA_STRING && format == 8)
                    node = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), int(qstrnlen(
                        reinterpret_cast<const char *>(data), items)));
                XFree(data);
            }
        }
        m_connection.takeError(); // a device that vanished meanwhile is unknown
        QString found;
        for (const RawInputDevice &d : qAsConst(m_list)) {
            const QString locator = locatorOf(d.name);
            if (locator.isEmpty())
                continue;
            if ((!node.isEmpty() && locator == node) || (!xiName.isEmpty() && locator == xiName)) {
                found = d.name;
                break;
            }
        }
        // Bounded: one entry per X device id (at most 65536, in practice a few dozen).
        m_sourceNames.insert(sourceId, found);
        return found;
    }

    x11::Connection &connection() { return m_connection; }
    int opcode() const { return m_opcode; }

private:
    void pump()
    {
        QMutexLocker lock(&m_connection.mutex());
        pumpLocked();
    }

    x11::Connection m_connection;
    InputDevices &m_devices;
    int m_opcode = 0;
    QVector<RawInputDevice> m_list;
    QHash<int, QString> m_sourceNames;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(XIDeviceEvent *, XIRawEvent *)> m_handler;
};

class X11ButtonHook final : public ButtonHook
{
public:
    X11ButtonHook(Input &input, InputDevices &devices, QByteArray display)
        : m_input(input), m_session(devices, std::move(display))
    {
    }
    ~X11ButtonHook() override { stop(); }

    bool start(Decide decide) override
    {
        stop();
        QMutexLocker lock(&m_session.connection().mutex());
        if (!m_session.open(&m_error))
            return false;
        m_decide = std::move(decide);
        m_session.refreshDevices();
        Display *dpy = m_session.connection().display();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllDevices, sizeof bits, bits};
        XISetMask(bits, XI_HierarchyChanged);
        XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
        m_running = true;
        grab(dpy, m_buttons);
        if (const int error = m_session.connection().sync()) {
            m_error = QStringLiteral("the X server refused the button grab (error %1)").arg(error);
            ungrab(dpy, m_buttons);
            m_session.connection().sync();
            m_running = false;
            return false;
        }
        m_session.listen([this](XIDeviceEvent *e, XIRawEvent *) {
            if (e)
                handle(e);
        });
        m_session.pumpSoon();
        return true;
    }

    void stop() override
    {
        QMutexLocker lock(&m_session.connection().mutex());
        if (!m_running)
            return;
        m_running = false;
        if (Display *dpy = m_session.connection().display()) {
            ungrab(dpy, m_buttons);
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XIEventMask mask{XIAllDevices, sizeof bits, bits};
            XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
            m_session.connection().sync();
            // No grab starts any more, but a press that started one before
            // holds the pointer still until it is answered: answer what has
            // come, as the running hook would have, so that no press waits
            // for the next start (nor is lost when none follows).
            m_session.pumpLocked();
            XFlush(dpy);
        }
        m_session.close();
        m_decide = nullptr;
    }

    bool running() const override { return m_running; }

    void setButtons(quint32 buttons) override
    {
        buttons &= CaptureButton::All;
        QMutexLocker lock(&m_session.connection().mutex());
        if (m_running) {
            if (Display *dpy = m_session.connection().display()) {
                ungrab(dpy, m_buttons & ~buttons);
                grab(dpy, buttons & ~m_buttons);
                if (const int error = m_session.connection().sync())
                    qCWarning(lcCaptureX11) << "the X server refused a button grab, error" << error;
                m_session.pumpSoon();
            }
        }
        m_buttons = buttons;
    }

    QString lastError() const override { return m_error; }

private:
    static void grab(Display *dpy, quint32 buttons)
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
        XIGrabModifiers modifiers{int(XIAnyModifier), 0};
        for (const ButtonNumber &b : kButtons) {
            if (!(buttons & b.bit))
                continue;
            // Sync: the pointer stands still after a press until we decide.
            XIGrabButton(dpy, XIAllMasterDevices, b.x, DefaultRootWindow(dpy), None, XIGrabModeSync,
                         XIGrabModeAsync, False, &mask, 1, &modifiers);
        }
    }

    static void ungrab(Display *dpy, quint32 buttons)
    {
        XIGrabModifiers modifiers{int(XIAnyModifier), 0};
        for (const ButtonNumber &b : kButtons)
            if (buttons & b.bit)
                XIUngrabButton(dpy, XIAllMasterDevices, b.x, DefaultRootWindow(dpy), 1, &modifiers);
    }

    // With the connection's lock held (the session's pump).
    void handle(XIDeviceEvent *e)
    {
        Display *dpy = m_session.connection().display();
        const bool press = e->evtype == XI_ButtonPress;
        ButtonEvent event;
        event.button = bitOfXButton(e->detail);
        event.press = press;
        Verdict verdict = PassOn;
        ObservedInput seen;
        seen.kind = ObservedInput::Button;
        seen.detail = e->detail;
        seen.press = press;
        seen.sourceDevice = e->sourceid;
        if (event.button && !m_input.claimOwnEvent(seen) && m_decide) {
            event.sourceName = m_session.sourceName(e->sourceid);
            verdict = m_decide(event);
        }
        qCDebug(lcCaptureX11) << "button" << e->detail << (press ? "press" : "release") << "device" << e->deviceid
                              << "source" << e->sourceid << event.sourceName << (verdict == Swallow ? "swallowed" : "passed on");
        // Only a press that activated the grab freezes the pointer; anything
        // seen while the grab is active (a release, a second button) is ours
        // already and needs no answer.
        if (press)
            XIAllowEvents(dpy, e->deviceid, verdict == Swallow ? XIAsyncDevice : XIReplayDevice, e->time);
        XFlush(dpy);
    }

    Input &m_input;
    XiSession m_session;
    Decide m_decide;
    quint32 m_buttons = 0;
    bool m_running = false;
    QString m_error;
};

class X11RawButtons final : public RawButtons
{
public:
    X11RawButtons(InputDevices &devices, QByteArray display) : m_session(devices, std::move(display)) {}
    ~X11RawButtons() override { stop(); }

    bool start(Report report, bool refreshDevices) override
    {
        stop();
        QMutexLocker lock(&m_session.connection().mutex());
        if (!m_session.open(&m_error))
            return false;
        if (refreshDevices || !m_listed)
            m_session.refreshDevices();
        m_listed = true;
        m_report = std::move(report);
        Display *dpy = m_session.connection().display();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask hierarchy{XIAllDevices, sizeof hierarchyBits, hierarchyBits};
        XISetMask(hierarchyBits, XI_HierarchyChanged);
        XIEventMask masks[] = {mask, hierarchy};
        XISelectEvents(dpy, DefaultRootWindow(dpy), masks, 2);
        if (const int error = m_session.connection().sync()) {
            m_error = QStringLiteral("the X server refused raw input (error %1)").arg(error);
            return false;
        }
        m_session.listen([this](XIDeviceEvent *, XIRawEvent *raw) {
            if (!raw || !m_report)
                return;
            ButtonEvent event;
            event.button = bitOfXButton(raw->detail);
            if (!event.button)
                return;
            event.press = raw->evtype == XI_RawButtonPress;
            event.sourceName = m_session.sourceName(raw->sourceid);
            m_report(event);
        });
        m_session.pumpSoon();
        m_running = true;
        return true;
    }

    void stop() override
    {
        QMutexLocker lock(&m_session.connection().mutex());
        if (!m_running)
            return;
        m_running = false;
        m_session.close();
        m_report = nullptr;
        if (Display *dpy = m_session.connection().display()) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XIEventMask masks[] = {{XIAllMasterDevices, sizeof bits, bits}, {XIAllDevices, sizeof bits, bits}};
            XISelectEvents(dpy, DefaultRootWindow(dpy), masks, 2);
            m_session.connection().sync();
            // Raw events of presses before the stop would otherwise reach
            // the next start and confirm presses they do not belong to.
            m_session.pumpLocked();
        }
    }

    bool running() const override { return m_running; }
    QString lastError() const override { return m_error; }

private:
    XiSession m_session;
    Report m_report;
    bool m_running = false;
    bool m_listed = false;
    QString m_error;
};

class UnavailableButtonHook final : public ButtonHook
{
public:
    explicit UnavailableButtonHook(QString why) : m_why(std::move(why)) {}
    bool start(Decide) override { return false; }
    void stop() override {}
    bool running() const override { return false; }
    void setButtons(quint32) override {}
    QString lastError() const override { return m_why; }

private:
    QString m_why;
};

class UnavailableRawButtons final : public RawButtons
{
public:
    explicit UnavailableRawButtons(QString why) : m_why(std::move(why)) {}
    bool start(Report, bool) override { return false; }
    void stop() override {}
    bool running() const override { return false; }
    QString lastError() const override { return m_why; }

private:
    QString m_why;
};

} // namespace

bool buttonCaptureAvailable(QString *why)
{
    // Under Wayland an X client sees only the buttons pressed over X windows.
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    if (session == "wayland" || (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && session != "x11")) {
        if (why)
            *why = QStringLiteral("button remapping of Bluetooth mice needs an X11 session for now (this is Wayland)");
        return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (why)
            *why = QStringLiteral("button remapping of Bluetooth mice needs an X11 session (no DISPLAY)");
        return false;
    }
    return true;
}

std::unique_ptr<ButtonHook> createX11ButtonHook(Input &input, InputDevices &devices, const QByteArray &display)
{
    return std::make_unique<X11ButtonHook>(input, devices, display);
}

std::unique_ptr<RawButtons> createX11RawButtons(InputDevices &devices, const QByteArray &display)
{
    return std::make_unique<X11RawButtons>(devices, display);
}

std::unique_ptr<ButtonHook> createUnavailableButtonHook(const QString &why)
{
    return std::make_unique<UnavailableButtonHook>(why);
}

std::unique_ptr<RawButtons> createUnavailableRawButtons(const QString &why)
{
    return std::make_unique<UnavailableRawButtons>(why);
}

std::unique_ptr<ButtonHook> createLinuxButtonHook(Input &input, InputDevices &devices)
{
    QString why;
    if (!buttonCaptureAvailable(&why))
        return createUnavailableButtonHook(why);
    return createX11ButtonHook(input, devices);
}

std::unique_ptr<RawButtons> createLinuxRawButtons(InputDevices &devices)
{
    QString why;
    if (!buttonCaptureAvailable(&why))
        return createUnavailableRawButtons(why);
    return createX11RawButtons(devices);
}

} // namespace platform
