// uinput backend of the input service, and the choice between the Linux
// backends.
#include "platform/input/input.h"
#include "platform/input/sentinputlog.h"
#include "platform/input/uinputdevice.h"
#include "platform/input/uinputencoder.h"
#include "platform/input/virtualkeys.h"
#include "platform/input/xkeymap.h"
#include "platform/x11/xconnection.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSet>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcUinput, "zb310a.platform.input.uinput")

namespace platform {

namespace {

class UinputInput final : public Input
{
public:
    explicit UinputInput(QString path)
        : m_path(std::move(path)), m_encoder([this](quint16 vk) { return linuxKeyCode(vk); })
    {
    }

    ActionResult send(const QVector<InputEvent> &events) override
    {
        QMutexLocker lock(&m_lock);
        if (!m_device.isOpen()) {
            QString error;
            if (!m_device.create(m_path, &error))
                return ActionResult::notAvailable(error);
            qCInfo(lcUinput).noquote() << "synthesised input goes through" << m_path;
        }
        refreshKeymap();

        // Encoded whole before anything is written: a key missing from the
        // layout must not leave a modifier pressed.
        std::vector<DeviceEvent> out;
        std::vector<std::tuple<ObservedInput::Kind, int, bool>> observed;
        const ObservedSink sink = [&observed](ObservedInput::Kind kind, int detail, bool press) {
            observed.emplace_back(kind, detail, press);
        };
        for (const InputEvent &e : events) {
            QString error;
            if (!m_encoder.encode(e, &out, sink, &error))
                return ActionResult::failed(error);
        }
        QString error;
        if (!m_device.write(out, &error))
            return ActionResult::failed(error);
        for (const auto &[kind, detail, press] : observed)
            m_sent.record(kind, detail, press);
        return ActionResult::done();
    }

    bool claimOwnEvent(const ObservedInput &seen) override
    {
        if (seen.sourceDevice >= 0) {
            const QSet<int> own = ownDeviceIds();
            if (!own.isEmpty() && !own.contains(seen.sourceDevice))
                return false;
        }
        return m_sent.claim(seen);
    }

    QString describe() const override { return QStringLiteral("uinput %1").arg(m_path); }

private:
    // The layout of the X display when there is one (the keycode that types
    // the symbol, minus 8), else the key's US position.
    int linuxKeyCode(quint16 vk)
    {
        if (m_keymap.loaded()) {
            const int keycode = m_keymap.keycodeFor(vk);
            return keycode >= 8 ? keycode - 8 : 0;
        }
        const VirtualKeyInfo *info = virtualKeyInfo(vk);
        return info ? info->evdevCode : 0;
    }

    void refreshKeymap()
    {
        QMutexLocker lock(&m_x.mutex());
        if (Display *dpy = m_x.display()) {
            // The uinput path is not the hot path of an X session (XTest
            // is); reading the map each time keeps layout switches right.
            m_keymap.load(dpy);
        }
    }

    // The X devices of our virtual device: the display server may split it
    // into a pointer and a keyboard, both named after it.
    QSet<int> ownDeviceIds()
    {
        QMutexLocker lock(&m_x.mutex());
        Display *dpy = m_x.display();
        if (!dpy || !m_deviceIds.isEmpty())
            return m_deviceIds;
        int opcode, event, error;
        int major = 2, minor = 2;
        if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)
            || XIQueryVersion(dpy, &major, &minor) != Success)
            return m_deviceIds;
        int count = 0;
        XIDeviceInfo *devices = XIQueryDevice(dpy, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (QByteArray(devices[i].name).startsWith(UinputDevice::kName))
                m_deviceIds.insert(devices[i].deviceid);
        }
        XIFreeDeviceInfo(devices);
        return m_deviceIds;
    }

    QMutex m_lock;
    QString m_path;
    UinputDevice m_device;
    UinputEncoder m_encoder;
    SentInputLog m_sent;
    x11::Connection m_x;
    XKeymap m_keymap;
    QSet<int> m_deviceIds;
};

} // namespace

bool uinputUsable(const QString &uinputPath)
{
    return ::access(QFile::encodeName(uinputPath).constData(), W_OK) == 0;
}

std::unique_ptr<Input> createUinputInput(const QString &uinputPath)
{
    return std::make_unique<UinputInput>(uinputPath);
}

std::unique_ptr<Input> createLinuxInput(const QString &uinputPath)
{
    if (uinputUsable(uinputPath))
        return createUinputInput(uinputPath);
    return createXTestInput();
}

} // namespace platform
