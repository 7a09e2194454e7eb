#pragma once

#include "app/capture/kdevicehookble.h"
#include "app/capture/kdevicehookusb.h"

#include <QObject>
#include <QString>

class KConfigCommon;
class KDeviceWatcher;

// The capture manager: runs the receiver back end when only a receiver is
// present, the Bluetooth back end when a Bluetooth device of the family is
// present (with or without a receiver), none otherwise; keeps the running
// back end's masks in step with the bindings; forwards captured values.
class KDeviceHook : public QObject
{
    Q_OBJECT

public:
    enum KDeviceHookType { UsbHook = 0, BleHook = 1 };
    Q_ENUM(KDeviceHookType)

    // The single capture manager, created on first use (by the application
    // manager) on the process's settings store and device watcher.
    static KDeviceHook *instance();

    KDeviceHook(KConfigCommon *config, KDeviceWatcher *watcher,
                const KDeviceHookUSB::Environment &usb = KDeviceHookUSB::Environment(),
                const KDeviceHookBle::Environment &ble = KDeviceHookBle::Environment(), QObject *parent = nullptr);
    ~KDeviceHook() override;

    // The masks of the bindings in config: key types 1 to 9 and 16 to 27
    // with a function bound.
    static quint32 buttonMaskOf(KConfigCommon *config);
    static quint32 mediaMaskOf(KConfigCommon *config);

    Q_INVOKABLE bool start(KDeviceHookType type);
    Q_INVOKABLE bool startHookFromWatcher();
    Q_INVOKABLE bool stop();
    Q_INVOKABLE bool running() const;
    // 2 Bluetooth, 1 receiver, 0 none.
    Q_INVOKABLE int hookState() const;

    KDeviceHookUSB *usbHook() { return &m_usbHook; }
    KDeviceHookBle *bleHook() { return &m_bleHook; }

signals:
    void sigKeyDown(ulong key);

private slots:
    void onDeviceChange(bool status, QString devicePath);
    void onConfigChange(int keyType, int value);

private:
    void onUsbKeyDown(ulong key);
    void sendMasks();

    KConfigCommon *m_config;
    KDeviceWatcher *m_watcher;
    KDeviceHookUSB m_usbHook;
    KDeviceHookBle m_bleHook;
    bool m_usbRunning = false;
    bool m_bleRunning = false;
};
