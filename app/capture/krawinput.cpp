#include "app/capture/krawinput.h"

#include "app/capture/capturelog.h"
#include "app/device/kdevicewatcher.h"
#include "platform/inputdevices/inputdevices.h"

#include <QDebug>

KRawInputWidget::KRawInputWidget(const KRawInputDeviceMap *mice, const KRawInputDeviceMap *keyboards,
                                 QObject *parent)
    : QObject(parent), m_mice(mice), m_keyboards(keyboards)
{
    qCDebug(lcCapture) << "[INFO] KRawInputWidget";
}

KRawInputWidget::~KRawInputWidget() = default;

void KRawInputWidget::onRawButton(const platform::ButtonEvent &event)
{
    // Releases are not reported; the raw events carry one button each.
    if (!m_active || !event.press || !m_mice->contains(event.sourceName))
        return;
    if ((event.button & m_buttonMask) && m_callback)
        m_callback(event.button);
}

KRawInput::KRawInput(platform::RawButtons &backend, platform::InputDevices &devices, QObject *parent)
    : QObject(parent), m_backend(backend), m_devices(devices), m_widget(&m_mice, &m_keyboards)
{
    qCDebug(lcCapture) << "[INFO] KRawInput";
}

KRawInput::~KRawInput()
{
    m_backend.stop();
}

bool KRawInput::start(bool refresh)
{
    if (refresh) {
        m_mice.clear();
        m_keyboards.clear();
        QVector<platform::RawInputDevice> list;
        if (m_devices.list(&list)) {
            qCDebug(lcCapture) << "[INFO] KRawInput Device number:" << list.size();
            for (const platform::RawInputDevice &device : qAsConst(list)) {
                if (device.type != platform::RawInputDevice::Mouse && device.type != platform::RawInputDevice::Keyboard)
                    continue;
                bool recognised = false;
                for (const QString &token : KDeviceWatcher::kBleDeviceNames)
                    recognised = recognised || device.name.contains(token);
                if (!recognised)
                    continue;
                if (device.type == platform::RawInputDevice::Mouse) {
                    m_mice.insert(device.name, {device.type, device.name});
                    qCDebug(lcCapture).noquote() << "[INFO] KRawInput add MS Dev path:" << device.name;
                } else {
                    m_keyboards.insert(device.name, {device.type, device.name});
                    qCDebug(lcCapture).noquote() << "[INFO] KRawInput add KB Dev path:" << device.name;
                }
            }
        }
    }
    if (!m_backend.start([this](const platform::ButtonEvent &event) { m_widget.onRawButton(event); }, refresh)) {
        qCWarning(lcCapture).noquote() << "[Error]: KRawInput RegisterRawInputDevices" << m_backend.lastError();
        return false;
    }
    m_widget.setActive(true);
    m_running = true;
    qCDebug(lcCapture) << "[INFO] KRawInput start";
    return true;
}

bool KRawInput::stop()
{
    qCDebug(lcCapture) << "[INFO] KRawInput stop";
    m_widget.setActive(false);
    m_backend.stop();
    m_running = false;
    return true;
}
