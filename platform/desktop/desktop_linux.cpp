// Linux backend of the desktop service.
//
//   lock session      org.freedesktop.ScreenSaver.Lock (or GNOME's
//                     org.gnome.ScreenSaver) on the session bus, else
//                     logind: Session.Lock of this session on the system bus
//   magnifier         GNOME: toggles the screen-magnifier setting (gsettings);
//                     KDE Plasma: KWin's zoom-in shortcut (kglobalaccel);
//                     else the first of magnus, kmag, xzoom on PATH
//   launcher          KDE Plasma: PlasmaShell.activateLauncherMenu; Xfce:
//                     xfce4-popup-whiskermenu / xfce4-popup-applicationsmenu
//   run dialog        KRunner (org.kde.krunner); Xfce: xfce4-appfinder
//                     --collapsed; MATE: mate-panel --run-dialog
//   notifications     SwayNotificationCenter (org.erikreider.swaync.cc)
//   pointer speed     see pointerspeed.h
//   gamma ramp        XRandR: every CRTC that has a gamma ramp
//
// GNOME Shell's own D-Bus methods for its overview are reserved to GNOME's
// components, so on GNOME the launcher and run dialog are not available here
// (the executor then sends the keys, and Super opens the overview).
#include "platform/desktop/desktop.h"
#include "platform/desktop/pointerspeed.h"
#include "platform/x11/xconnection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDesktop, "zb310a.platform.desktop")

namespace platform {

namespace {

// A desktop service that does not answer within this long is treated as
// absent; the executor runs on the main thread.
constexpr int kDbusTimeoutMs = 2000;
constexpr int kProgramTimeoutMs = 2000;

bool desktopIs(const char *name)
{
    const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").toUpper().split(':');
    return desktops.contains(QByteArray(name));
}

QString onPath(const QString &program)
{
    return QStandardPaths::findExecutable(program);
}

ActionResult startProgram(const QString &path, const QStringList &arguments)
{
    if (QProcess::startDetached(path, arguments))
        return ActionResult::done();
    return ActionResult::failed(QStringLiteral("cannot start %1").arg(path));
}

class LinuxDesktop final : public Desktop
{
public:
    explicit LinuxDesktop(QByteArray display) : m_x(std::move(display)) {}

    ActionResult lockSession() override
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (hasService(session, "org.freedesktop.ScreenSaver"))
            return call(session, "org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "Lock");
        if (hasService(session, "org.gnome.ScreenSaver"))
            return call(session, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "Lock");

        QDBusConnection system = QDBusConnection::systemBus();
        if (hasService(system, "org.freedesktop.login1")) {
            const QString session = logindSession(system);
            if (!session.isEmpty())
                return call(system, "org.freedesktop.login1", session, "org.freedesktop.login1.Session", "Lock");
        }
        return ActionResult::notAvailable(
            QStringLiteral("needs a screen locker (org.freedesktop.ScreenSaver) or a logind session"));
    }

    ActionResult toggleMagnifier() override
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        const QString gsettings = onPath(QStringLiteral("gsettings"));
        if (hasService(session, "org.gnome.Shell") && !gsettings.isEmpty())
            return toggleGnomeMagnifier(gsettings);
        if (hasService(session, "org.kde.kglobalaccel") && hasService(session, "org.kde.KWin")) {
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
                                                            QStringLiteral("/component/kwin"),
                                                            QStringLiteral("org.kde.kglobalaccel.Component"),
                                                            QStringLiteral("invokeShortcut"));
            m << QStringLiteral("view_zoom_in");
            return callMessage(session, m);
        }
        for (const char *program : {"magnus", "kmag", "xzoom"}) {
            const QString path = onPath(QLatin1String(program));
            if (!path.isEmpty())
                return startProgram(path, {});
        }
        return ActionResult::notAvailable(
            QStringLiteral("needs a screen magnifier (GNOME, KDE Plasma, or magnus, kmag or xzoom)"));
    }

    ActionResult showLauncher() override
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (hasService(session, "org.kde.plasmashell"))
            return call(session, "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "activateLauncherMenu");
        if (desktopIs("XFCE")) {
            for (const char *program : {"xfce4-popup-whiskermenu", "xfce4-popup-applicationsmenu"}) {
                const QString path = onPath(QLatin1String(program));
                if (!path.isEmpty())
                    return startProgram(path, {});
            }
        }
        return ActionResult::notAvailable(QStringLiteral("no application launcher is advertised on this desktop"));
    }

    ActionResult showRunDialog() override
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (hasService(session, "org.kde.krunner"))
            return call(session, "org.kde.krunner", "/App", "org.kde.krunner.App", "display");
        if (desktopIs("XFCE")) {
            const QString path = onPath(QStringLiteral("xfce4-appfinder"));
            if (!path.isEmpty())
                return startProgram(path, {QStringLiteral("--collapsed")});
        }
        if (desktopIs("MATE")) {
            const QString path = onPath(QStringLiteral("mate-panel"));
            if (!path.isEmpty())
                return startProgram(path, {QStringLiteral("--run-dialog")});
        }
        return ActionResult::notAvailable(QStringLiteral("no run dialog is advertised on this desktop"));
    }

    ActionResult toggleNotifications() override
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (hasService(session, "org.erikreider.swaync.cc"))
            return call(session, "org.erikreider.swaync.cc", "/org/erikreider/swaync/cc", "org.erikreider.swaync.cc",
                        "ToggleVisibility");
        return ActionResult::notAvailable(QStringLiteral("no notification list is advertised on this desktop"));
    }

    std::optional<int> pointerSpeed() override
    {
        QMutexLocker lock(&m_x.mutex());
        Display *dpy = m_x.display();
        if (!dpy)
            return std::nullopt;
        for (int device : libinputPointers(dpy)) {
            if (std::optional<float> accel = readAccel(dpy, device))
                return pointerspeed::levelForLibinputAccel(*accel);
        }
        int numerator = 0, denominator = 0, threshold = 0;
        XGetPointerControl(dpy, &numerator, &denominator, &threshold);
        if (m_x.sync())
            return std::nullopt;
        return pointerspeed::levelForCoreAcceleration(numerator, denominator);
    }

    bool setPointerSpeed(int level) override
    {
        if (level < pointerspeed::kMinLevel || level > pointerspeed::kMaxLevel)
            return false;
        QMutexLocker lock(&m_x.mutex());
        Display *dpy = m_x.display();
        if (!dpy)
            return false;
        const QVector<int> devices = libinputPointers(dpy);
        if (!devices.isEmpty()) {
            const float accel = float(pointerspeed::libinputAccelForLevel(level));
            const Atom property = XInternAtom(dpy, "libinput Accel Speed", False);
            const Atom floatType = XInternAtom(dpy, "FLOAT", False);
            for (int device : devices) {
                XIChangeProperty(dpy, device, property, floatType, 32, PropModeReplace,
                                 reinterpret_cast<unsigned char *>(const_cast<float *>(&accel)), 1);
            }
            return m_x.sync() == 0;
        }
        const pointerspeed::Fraction f = pointerspeed::coreAccelerationForLevel(level);
        XChangePointerControl(dpy, True, False, f.numerator, f.denominator, 0);
        return m_x.sync() == 0;
    }

    ActionResult setGammaRamp(const GammaRamp &ramp) override
    {
        QMutexLocker lock(&m_x.mutex());
        Display *dpy = m_x.display();
        if (!dpy)
            return ActionResult::notAvailable(m_x.unavailableReason());
        if (!hasRandrGamma(dpy))
            return ActionResult::notAvailable(QStringLiteral("needs gamma ramps (XRandR 1.2) on the X server"));
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
        if (!resources)
            return ActionResult::failed(QStringLiteral("cannot read the screen resources"));
        int applied = 0;
        for (int i = 0; i < resources->ncrtc; ++i) {
            const RRCrtc crtc = resources->crtcs[i];
            const int size = XRRGetCrtcGammaSize(dpy, crtc);
            if (size < 2)
                continue;
            XRRCrtcGamma *gamma = XRRAllocGamma(size);
            for (int j = 0; j < size; ++j) {
                // Outputs with other ramp sizes take the nearest entry.
                const int source = size == 256 ? j : int((long(j) * 255 + (size - 1) / 2) / (size - 1));
                gamma->red[j] = ramp.red[size_t(source)];
                gamma->green[j] = ramp.green[size_t(source)];
                gamma->blue[j] = ramp.blue[size_t(source)];
            }
            XRRSetCrtcGamma(dpy, crtc, gamma);
            XRRFreeGamma(gamma);
            ++applied;
        }
        XRRFreeScreenResources(resources);
        if (const int error = m_x.sync())
            return ActionResult::failed(QStringLiteral("the X server refused the gamma ramp (error %1)").arg(error));
        if (!applied)
            return ActionResult::notAvailable(QStringLiteral("no display output takes a gamma ramp"));
        return ActionResult::done();
    }

    std::optional<GammaRamp> gammaRamp() override
    {
        QMutexLocker lock(&m_x.mutex());
        Display *dpy = m_x.display();
        if (!dpy || !hasRandrGamma(dpy))
            return std::nullopt;
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
        if (!resources)
            return std::nullopt;
        std::optional<GammaRamp> result;
        for (int i = 0; i < resources->ncrtc && !result; ++i) {
            const RRCrtc crtc = resources->crtcs[i];
            const int size = XRRGetCrtcGammaSize(dpy, crtc);
            if (size < 2)
                continue;
            XRRCrtcGamma *gamma = XRRGetCrtcGamma(dpy, crtc);
            if (!gamma)
                continue;
            GammaRamp ramp;
            for (int j = 0; j < 256; ++j) {
                const int source = int((long(j) * (gamma->size - 1) + 127) / 255);
                ramp.red[size_t(j)] = gamma->red[source];
                ramp.green[size_t(j)] = gamma->green[source];
                ramp.blue[size_t(j)] = gamma->blue[source];
            }
            XRRFreeGamma(gamma);
            result = ramp;
        }
        XRRFreeScreenResources(resources);
        m_x.takeError();
        return result;
    }

private:
    static bool hasService(QDBusConnection &bus, const char *name)
    {
        if (!bus.isConnected())
            return false;
        QDBusConnectionInterface *daemon = bus.interface();
        return daemon && daemon->isServiceRegistered(QLatin1String(name)).value();
    }

    static ActionResult callMessage(QDBusConnection &bus, const QDBusMessage &message)
    {
        const QDBusMessage reply = bus.call(message, QDBus::Block, kDbusTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return ActionResult::failed(QStringLiteral("%1: %2").arg(reply.errorName(), reply.errorMessage()));
        return ActionResult::done();
    }

    static ActionResult call(QDBusConnection &bus, const char *service, const QString &path, const char *interface,
                             const char *method)
    {
        return callMessage(bus, QDBusMessage::createMethodCall(QLatin1String(service), path,
                                                               QLatin1String(interface), QLatin1String(method)));
    }
    static ActionResult call(QDBusConnection &bus, const char *service, const char *path, const char *interface,
                             const char *method)
    {
        return call(bus, service, QLatin1String(path), interface, method);
    }

    // This session's logind object: the session named by XDG_SESSION_ID,
    // else the session of this process.
    static QString logindSession(QDBusConnection &system)
    {
        QDBusMessage m;
        const QString id = QString::fromLocal8Bit(qgetenv("XDG_SESSION_ID"));
        if (!id.isEmpty()) {
            m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                               QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("GetSession"));
            m << id;
        } else {
            m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                               QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("GetSessionByPID"));
            m << quint32(getpid());
        }
        const QDBusMessage reply = system.call(m, QDBus::Block, kDbusTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QString();
        return reply.arguments().first().value<QDBusObjectPath>().path();
    }

    static ActionResult toggleGnomeMagnifier(const QString &gsettings)
    {
        const QStringList key{QStringLiteral("org.gnome.desktop.a11y.applications"),
                              QStringLiteral("screen-magnifier-enabled")};
        QProcess get;
        get.start(gsettings, QStringList{QStringLiteral("get")} + key);
        if (!get.waitForFinished(kProgramTimeoutMs) || get.exitCode() != 0) {
            get.kill();
            get.waitForFinished(kProgramTimeoutMs);
            return ActionResult::failed(QStringLiteral("cannot read the GNOME magnifier setting"));
        }
        const bool enabled = get.readAllStandardOutput().trimmed() == "true";
        QProcess set;
        set.start(gsettings, QStringList{QStringLiteral("set")} + key
                                 + QStringList{enabled ? QStringLiteral("false") : QStringLiteral("true")});
        if (!set.waitForFinished(kProgramTimeoutMs) || set.exitCode() != 0) {
            set.kill();
            set.waitForFinished(kProgramTimeoutMs);
            return ActionResult::failed(QStringLiteral("cannot change the GNOME magnifier setting"));
        }
        return ActionResult::done();
    }

    bool hasRandrGamma(Display *dpy)
    {
        int eventBase, errorBase, major = 0, minor = 0;
        if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor))
            return false;
        return major > 1 || (major == 1 && minor >= 2);
    }

    // Slave pointers that libinput drives (they have its speed property).
    QVector<int> libinputPointers(Display *dpy)
    {
        QVector<int> devices;
        int opcode, event, error;
        int major = 2, minor = 2;
        if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)
            || XIQueryVersion(dpy, &major, &minor) != Success)
            return devices;
        const Atom property = XInternAtom(dpy, "libinput Accel Speed", True);
        if (property == None)
            return devices;
        int count = 0;
        XIDeviceInfo *info = XIQueryDevice(dpy, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (info[i].use == XISlavePointer && readAccel(dpy, info[i].deviceid))
                devices << info[i].deviceid;
        }
        XIFreeDeviceInfo(info);
        m_x.takeError();
        return devices;
    }

    std::optional<float> readAccel(Display *dpy, int device)
    {
        const Atom property = XInternAtom(dpy, "libinput Accel Speed", True);
        const Atom floatType = XInternAtom(dpy, "FLOAT", True);
        if (property == None || floatType == None)
            return std::nullopt;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        std::optional<float> value;
        if (XIGetProperty(dpy, device, property, 0, 1, False, floatType, &type, &format, &count, &after, &data)
                == Success
            && data && type == floatType && format == 32 && count == 1) {
            float accel;
            memcpy(&accel, data, sizeof accel);
            value = accel;
        }
        if (data)
            XFree(data);
        m_x.takeError();
        return value;
    }

    x11::Connection m_x;
};

} // namespace

std::unique_ptr<Desktop> createLinuxDesktop(const QByteArray &display)
{
    return std::make_unique<LinuxDesktop>(display);
}

} // namespace platform
