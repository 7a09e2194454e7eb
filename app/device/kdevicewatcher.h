#pragma once

#include "platform/receiver/receiverprotocol.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace KHID {
class KHIDWatcher;
}

// Which devices of the family are connected (the USB receiver, Bluetooth mice
// and keyboards) and when one arrives or leaves.
//
// Connection map: {"usb": receivers, "ble": bleMs + bleKb, "bleMs": Bluetooth
// mice, "bleKb": Bluetooth keyboards}, all int.
class KDeviceWatcher : public QObject
{
    Q_OBJECT
public:
    // Receiver interface paths: all of these, case-sensitive substrings.
    static const QString kInterfaceZero;   // "MI_00"
    static const QString kReceiverVendor;  // "VID_2F1C"
    // Bluetooth devices of the family, by raw-input device name and by
    // interface path in broadcasts.
    static const QStringList kBleDeviceNames;
    static const QStringList kBlePathTokens;
    static constexpr quint16 kReceiverVendorId = platform::receiver::kVendorId;

    // The shared instance (created on first use).
    static KDeviceWatcher *instance();

    explicit KDeviceWatcher(QObject *parent = nullptr);
    ~KDeviceWatcher() override;

    Q_INVOKABLE void startWatch();
    Q_INVOKABLE void stopWatch();
    Q_INVOKABLE QVariantMap getDeviceConnect(bool refresh = true);

Q_SIGNALS:
    void sigDeviceChange(bool status, QString devicePath);

protected:
    Q_INVOKABLE QVariantMap checkHidDeviceConnected();

private Q_SLOTS:
    void slotDeviceChange(bool status, QString devicePath);

private:
    KHID::KHIDWatcher *hidWatcher = nullptr;
    int usbCount = 0;
    int bleMouseCount = 0;
    int bleKeyboardCount = 0;
    bool watching = false;
    QVariantMap connectMap;
    QMetaObject::Connection m_watchConnection;
};
