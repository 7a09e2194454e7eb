#include "app/device/mousecommunitiynewdevice.h"

#include "app/device/kdeviceclock.h"
#include "app/device/devicelog.h"

#include <QDebug>

#include <cstring>

using namespace platform::receiver;

MouseCommunitiyNewDevice::MouseCommunitiyNewDevice(QObject *parent) : MouseCommunity(parent)
{
    hasDevice = false;
    device = nullptr;
    pairType = 1;
}

MouseCommunitiyNewDevice::~MouseCommunitiyNewDevice()
{
    delete device;
}

void MouseCommunitiyNewDevice::clearBuffers()
{
    memset(outPayload, 0, sizeof outPayload);
    memset(inReport, 0, sizeof inReport);
}

bool MouseCommunitiyNewDevice::write(int length)
{
    if (device && device->setOutputReport(kReportId, outPayload, length))
        return true;
    const QVector<HIDP_VALUE_CAPS> caps = device ? device->detail().capAbilitiesValue : QVector<HIDP_VALUE_CAPS>();
    qCDebug(lcDevice) << "send errot" << (caps.isEmpty() ? 0 : int(caps.first().ReportID));
    return false;
}

bool MouseCommunitiyNewDevice::read()
{
    if (device && device->getInputReport(kReportId, inReport, kBufferSize))
        return true;
    qCDebug(lcDevice) << "read error";
    return false;
}

bool MouseCommunitiyNewDevice::exchange(int length, int pauseMs)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(pauseMs);
        if (!write(length))
            continue;
        devicePause(pauseMs);
        if (read())
            return true;
    }
    return false;
}

bool MouseCommunitiyNewDevice::startPairing()
{
    clearBuffers();
    outPayload[0] = kCommandStartPairing;
    outPayload[1] = kPairingStart;
    outPayload[2] = pairType == 1 ? kPairingModeOne : kPairingModeTwo;
    outPayload[3] = quint8(pairDeviceId & 0xFF);
    memset(outPayload + 4, 0xFF, 8);
    return exchange(kRequestLength, 50);
}

bool MouseCommunitiyNewDevice::pollPairing()
{
    clearBuffers();
    outPayload[0] = kCommandPairing;
    outPayload[1] = kPairingPoll;
    int errors = 0;
    for (int poll = 0; poll < kPolls; ++poll) {
        devicePause(300);
        if (!write(kPairingRequestLength)) {
            if (++errors >= kPollErrors)
                return false;
            continue;
        }
        devicePause(50);
        if (!read()) {
            if (++errors >= kPollErrors)
                return false;
            continue;
        }
        if (inReport[0] == kAnswerDone && (inReport[1] == kPairingModeOne || inReport[1] == kPairingModeTwo)) {
            qCDebug(lcDevice) << "对码成功";
            return true;
        }
    }
    return false;
}

bool MouseCommunitiyNewDevice::endPairing()
{
    clearBuffers();
    outPayload[0] = kCommandPairing;
    outPayload[1] = kPairingEnd;
    return exchange(kPairingRequestLength, 50);
}

quint8 MouseCommunitiyNewDevice::readStatusByte()
{
    clearBuffers();
    outPayload[0] = kCommandStatusByte;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(50);
        if (!write(kStatusRequestLength))
            continue;
        devicePause(50);
        if (read() && inReport[0] == kAnswerDone)
            return inReport[1];
    }
    return 0;
}

bool MouseCommunitiyNewDevice::entryPair()
{
    if (!hasDevice) {
        qCDebug(lcDevice) << "Device未初始化";
        Q_EMIT sigPairResult(false, tr("Failed to init"));
        return false;
    }
    if (!startPairing())
        return false;
    const bool paired = pollPairing();
    endPairing();
    if (paired) {
        Q_EMIT sigPairResult(true, tr("Matched successfully"));
        return true;
    }
    Q_EMIT sigPairResult(false, tr("Failed to match"));
    return false;
}
