#include "app/capture/kdevicehook.h"

#include "app/capture/capturelog.h"
#include "app/device/kdevicewatcher.h"
#include "app/settings/kconfigcommon.h"

#include <QDebug>

namespace {

struct MaskBit
{
    int keyType;
    quint32 bit;
};

// Key type -> the filter's mask bit.
constexpr MaskBit kButtonBits[] = {
    {1, 0x1}, {2, 0x2}, {3, 0x4}, {9, 0x8}, {8, 0x10}, {4, 0x20}, {5, 0x40}, {7, 0x80}, {6, 0x100},
};
constexpr MaskBit kMediaBits[] = {
    {21, 0x1}, {20, 0x2}, {22, 0x4}, {24, 0x8}, {23, 0x10}, {26, 0x20},
    {25, 0x40}, {19, 0x80}, {27, 0x400}, {18, 0x1000}, {16, 0x2000}, {17, 0x4000},
};

template<size_t N>
quint32 maskOf(KConfigCommon *config, const MaskBit (&bits)[N])
{
    quint32 mask = 0;
    for (const MaskBit &b : bits)
        if (config->getValueByKeyType(b.keyType) != 0)
            mask |= b.bit;
    return mask;
}

} // namespace

KDeviceHook *KDeviceHook::instance()
{
    static KDeviceHook hook(KConfigCommon::instance(), KDeviceWatcher::instance());
    return &hook;
}

KDeviceHook::KDeviceHook(KConfigCommon *config, KDeviceWatcher *watcher, const KDeviceHookUSB::Environment &usb,
                         const KDeviceHookBle::Environment &ble, QObject *parent)
    : QObject(parent), m_config(config), m_watcher(watcher), m_usbHook(usb), m_bleHook(ble)
{
    connect(m_config, &KConfigCommon::sigKeyValueChange, this, &KDeviceHook::onConfigChange);
    connect(m_watcher, &KDeviceWatcher::sigDeviceChange, this, &KDeviceHook::onDeviceChange);
    connect(&m_usbHook, &KHookBase::sigKeyDown, this, &KDeviceHook::onUsbKeyDown);
    connect(&m_bleHook, &KHookBase::sigKeyDown, this, &KDeviceHook::sigKeyDown);
}

KDeviceHook::~KDeviceHook()
{
    stop();
}

quint32 KDeviceHook::buttonMaskOf(KConfigCommon *config)
{
    return maskOf(config, kButtonBits);
}

quint32 KDeviceHook::mediaMaskOf(KConfigCommon *config)
{
    return maskOf(config, kMediaBits);
}

void KDeviceHook::onUsbKeyDown(ulong key)
{
    const int receivers = m_watcher->getDeviceConnect(true).value(QStringLiteral("usb")).toInt();
    if (receivers > 0 && m_usbRunning)
        emit sigKeyDown(key);
}

void KDeviceHook::sendMasks()
{
    KHookBase *hook = nullptr;
    if (m_usbRunning)
        hook = &m_usbHook;
    else if (m_bleRunning)
        hook = &m_bleHook;
    if (!hook)
        return;
    const quint32 buttons = buttonMaskOf(m_config);
    hook->setButtonMask(buttons);
    const quint32 media = mediaMaskOf(m_config);
    hook->setMediaMask(media);
}

void KDeviceHook::onDeviceChange(bool status, QString devicePath)
{
    Q_UNUSED(status)
    Q_UNUSED(devicePath)
    if (!startHookFromWatcher())
        qCDebug(lcCapture) << "[Error] start hook from watcher (inter)!";
}

void KDeviceHook::onConfigChange(int keyType, int value)
{
    sendMasks();
    qCDebug(lcCapture).nospace() << "[INFO] KDeviceHook ConfigChange Hook: type:" << keyType << " value:" << value;
}

bool KDeviceHook::start(KDeviceHookType type)
{
    switch (type) {
    case UsbHook:
        if (m_bleRunning) {
            m_bleRunning = false;
            m_bleHook.stop();
        }
        if (!m_usbRunning)
            m_usbRunning = m_usbHook.start();
        return m_usbRunning;
    case BleHook:
        if (m_usbRunning) {
            m_usbRunning = false;
            m_usbHook.stop();
        }
        m_bleRunning = m_bleHook.start();
        return m_bleRunning;
    }
    return false;
}

bool KDeviceHook::startHookFromWatcher()
{
    const QVariantMap devices = m_watcher->getDeviceConnect(true);
    bool started = true;
    if (devices.value(QStringLiteral("ble")).toInt() >= 1) {
        if (m_usbRunning) {
            m_usbRunning = false;
            m_usbHook.stop();
        }
        m_bleRunning = m_bleHook.start();
        started = m_bleRunning;
    } else if (devices.value(QStringLiteral("usb")).toInt() < 1) {
        if (m_bleRunning) {
            m_bleRunning = false;
            m_bleHook.stop();
        }
        if (m_usbRunning) {
            m_usbRunning = false;
            m_usbHook.stop();
        }
    } else {
        if (m_usbRunning)
            return true;
        if (m_bleRunning) {
            m_bleRunning = false;
            m_bleHook.stop();
        }
        m_usbRunning = m_usbHook.start();
        started = m_usbRunning;
    }
    if (!started)
        return false;
    sendMasks();
    qCDebug(lcCapture).nospace() << "[INFO] KDeviceHook ConfigChange Hook: type:" << -1 << " value:" << 0;
    return true;
}

bool KDeviceHook::stop()
{
    if (m_bleRunning) {
        m_bleRunning = false;
        m_bleHook.stop();
    }
    if (m_usbRunning) {
        m_usbRunning = false;
        m_usbHook.stop();
    }
    return true;
}

bool KDeviceHook::running() const
{
    return m_usbRunning || m_bleRunning;
}

int KDeviceHook::hookState() const
{
    if (m_bleRunning)
        return 2;
    if (m_usbRunning)
        return 1;
    return 0;
}
