#include "app/device/mcpairmutithreadwork.h"

#include "app/device/khid.h"
#include "app/device/kusbdevice.h"
#include "app/device/mousecommunitiynewdevice.h"
#include "app/device/devicelog.h"

#include "platform/receiver/receiverprotocol.h"

#include <QCoreApplication>
#include <QDebug>

using platform::receiver::kCommandUsage;
using platform::receiver::kCommandUsagePage;
using platform::receiver::kProductId;
using platform::receiver::kVendorId;

MCPairMutiThreadWork::MCPairMutiThreadWork(QObject *parent) : QObject(parent) {}

MCPairMutiThreadWork::~MCPairMutiThreadWork()
{
    delete mMouse;
}

void MCPairMutiThreadWork::slotStartPair()
{
    if (running) {
        qCDebug(lcDevice) << "Info: Pair is Running!";
        return;
    }
    if (!mMouse) {
        mMouse = new MouseCommunitiyNewDevice;
        connect(mMouse, &MouseCommunity::sigPairResult, this, &MCPairMutiThreadWork::sigPairResult);
        connect(
            mMouse, &MouseCommunity::sigPairResult, this,
            [this](bool, const QString &) {
                running = false;
                resultDelivered = true;
            },
            Qt::DirectConnection);
    }

    bool found = false;
    KHID::enumerateDevices([&](KHidDetail d, bool &carryOn) {
        if (d.vendorID == kVendorId && d.productID == kProductId) {
            found = true;
            carryOn = false;
        }
    });
    if (!found) {
        Q_EMIT sigPairResult(false, tr("Not detected equipment"));
        return;
    }

    MouseCommunity::DeviceInfo info;
    info.vendorId = kVendorId;
    info.productId = kProductId;
    info.usage = kCommandUsage;
    info.usagePage = kCommandUsagePage;
    if (mMouse->device)
        mMouse->device->deleteLater();
    mMouse->device = new KHID::KUSBDevice;
    const bool opened = mMouse->device->initDevice(quint16(info.vendorId), quint16(info.productId),
                                                   quint16(info.usage), quint16(info.usagePage), 0);

    mMouse->deviceInfo = info;
    mMouse->hasDevice = true;
    running = true;
    resultDelivered = false;
    mMouse->pairType = type;
    mMouse->pairDeviceId = deviceID;
    mMouse->pairDeviceType = deviceType;

    if (!mMouse->entryPair()) {
        qCDebug(lcDevice) << "Error: mMouse->entryPair()";
        // A run that ended without a result (the command channel did not
        // open, or the receiver did not acknowledge the start) must still end:
        // leave the running state, tell the user, and let the thread quit.
        if (!resultDelivered) {
            running = false;
            Q_EMIT sigPairResult(false, opened ? QCoreApplication::translate("MouseCommunitiyNewDevice", "Failed to match")
                                               : QCoreApplication::translate("MouseCommunitiyNewDevice", "Failed to init"));
        }
    }
}
