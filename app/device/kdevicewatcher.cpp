#include "app/device/kdevicewatcher.h"

#include "app/common/appconstants.h"
#include "platform/inputdevices/inputdevices.h"
#include "platform/services.h"
#include "app/device/khid.h"
#include "app/device/khidwatcher.h"
#include "app/device/devicelog.h"

#include <QDebug>
#include <QSet>

const QString KDeviceWatcher::kInterfaceZero = QStringLiteral("MI_00");
const QString KDeviceWatcher::kReceiverVendor =
    QStringLiteral("VID_%1").arg(kReceiverVendorId, 4, 16, QLatin1Char('0')).toUpper();
const QStringList KDeviceWatcher::kBleDeviceNames = {
    QStringLiteral("{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412"),
    QStringLiteral("{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&00021c2f_PID&8618"),
};
const QStringList KDeviceWatcher::kBlePathTokens = {
    QStringLiteral("_VID&02000e_PID&3412"),
    QStringLiteral("_VID&00021c2f_PID&8618"),
};

KDeviceWatcher *KDeviceWatcher::instance()
{
    static KDeviceWatcher watcher;
    return &watcher;
}

KDeviceWatcher::KDeviceWatcher(QObject *parent) : QObject(parent)
{
    qCDebug(lcDevice) << "[INFO] KDeviceWatcher";
    hidWatcher = new KHID::KHIDWatcher;
    hidWatcher->registerNotification();
}

KDeviceWatcher::~KDeviceWatcher()
{
    qCDebug(lcDevice) << "[INFO] ~KDeviceWatcher";
    delete hidWatcher;
}

void KDeviceWatcher::startWatch()
{
    if (watching)
        return;
    m_watchConnection =
        connect(hidWatcher, &KHID::KHIDWatcher::sigHIDDeviceChange, this, &KDeviceWatcher::slotDeviceChange);
    watching = true;
}

void KDeviceWatcher::stopWatch()
{
    if (!watching)
        return;
    disconnect(m_watchConnection);
    watching = false;
}

QVariantMap KDeviceWatcher::getDeviceConnect(bool refresh)
{
    if (refresh)
        checkHidDeviceConnected();
    return connectMap;
}

void KDeviceWatcher::slotDeviceChange(bool status, QString devicePath)
{
    if (devicePath.contains(kInterfaceZero) && devicePath.contains(kReceiverVendor)) {
        for (const QString &pid : AppConst::kReceiverProductIdStrings)
            if (devicePath.contains(pid))
                Q_EMIT sigDeviceChange(status, devicePath);
        return;
    }
    for (const QString &token : kBlePathTokens) {
        if (devicePath.contains(token)) {
            Q_EMIT sigDeviceChange(status, devicePath);
            return;
        }
    }
}

QVariantMap KDeviceWatcher::checkHidDeviceConnected()
{
    usbCount = 0;
    bleMouseCount = 0;
    bleKeyboardCount = 0;

    QVector<KHidDetail> records;
    KHID::enumerateDevices([&](KHidDetail d, bool &) { records.append(d); });
    QSet<quint16> receivers;
    for (const KHidDetail &d : qAsConst(records))
        if (d.vendorID == kReceiverVendorId && AppConst::kReceiverProductIds.contains(d.productID))
            receivers.insert(d.productID);
    usbCount = receivers.size();

    QVector<platform::RawInputDevice> devices;
    if (platform::inputDevices().list(&devices)) {
        qCDebug(lcDevice) << "[INFO] KRawInput Device number:" << devices.size();
        for (const platform::RawInputDevice &d : qAsConst(devices)) {
            if (d.type == platform::RawInputDevice::Hid || d.name.isEmpty())
                continue;
            bool family = false;
            for (const QString &name : kBleDeviceNames)
                family = family || d.name.contains(name);
            if (!family)
                continue;
            if (d.type == platform::RawInputDevice::Mouse)
                ++bleMouseCount;
            else
                ++bleKeyboardCount;
        }
    }

    QVariantMap map;
    map.insert(QStringLiteral("usb"), usbCount);
    map.insert(QStringLiteral("ble"), bleMouseCount + bleKeyboardCount);
    map.insert(QStringLiteral("bleMs"), bleMouseCount);
    map.insert(QStringLiteral("bleKb"), bleKeyboardCount);
    if (map != connectMap)
        connectMap = map;
    return map;
}
