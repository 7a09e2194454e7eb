#pragma once

#include "platform/capture/buttoncapture.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace platform {
class InputDevices;
}

// A recognised device of the raw-input list.
struct KRawInputDevice
{
    int type = 0; // platform::RawInputDevice::Type
    QString path; // its name in the input-device list
};
using KRawInputDeviceMap = QHash<QString, KRawInputDevice>; // by name

// Receives the raw button events (the system's hidden raw-input window):
// reports each single press of a bound button that came from a recognised
// Bluetooth mouse; never stops an event.
class KRawInputWidget : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(ulong value)>;

    KRawInputWidget(const KRawInputDeviceMap *mice, const KRawInputDeviceMap *keyboards, QObject *parent = nullptr);
    ~KRawInputWidget() override;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    void setActive(bool active) { m_active = active; }
    bool active() const { return m_active; }
    void setButtonMask(quint32 mask) { m_buttonMask = mask; }
    void setMediaMask(quint32 mask) { m_mediaMask = mask; }

    // One raw event from the platform.
    void onRawButton(const platform::ButtonEvent &event);

private:
    const KRawInputDeviceMap *m_mice;
    const KRawInputDeviceMap *m_keyboards;
    Callback m_callback;
    bool m_active = false;
    quint32 m_buttonMask = 0;
    quint32 m_mediaMask = 0;
};

// Raw input of the Bluetooth back end: which mice of the input-device list
// are the product's Bluetooth mouse, and their presses of bound buttons.
class KRawInput : public QObject
{
    Q_OBJECT

public:
    KRawInput(platform::RawButtons &backend, platform::InputDevices &devices, QObject *parent = nullptr);
    ~KRawInput() override;

    bool start(bool refresh);
    bool stop();
    bool running() const { return m_running; }

    // Whether the input-device list's entry is a recognised Bluetooth mouse.
    bool isRecognisedMouse(const QString &deviceName) const { return m_mice.contains(deviceName); }

    KRawInputWidget *widget() { return &m_widget; }

private:
    platform::RawButtons &m_backend;
    platform::InputDevices &m_devices;
    KRawInputDeviceMap m_mice;
    KRawInputDeviceMap m_keyboards;
    bool m_running = false;
    KRawInputWidget m_widget;
};
