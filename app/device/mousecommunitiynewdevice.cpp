#include "app/device/mousecommunitiynewdevice.h"

#include "app/device/kdeviceclock.h"

#include <QDebug>

#include <cstring>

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
    qDebug() << "send errot" << (caps.isEmpty() ? 0 : int(caps.first().ReportID));
    return false;
}

bool MouseCommunitiyNewDevice::read()
{
    if (device && device->getInputReport(kReportId, inReport, kBufferSize))
        return true;
    qDebug() << "read error";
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
    outPayload[0] = 0xA0;
    outPayload[1] = 0x81;
    outPayload[2] = pairType == 1 ? 1 : 2;
    outPayload[3] = quint8(pairDeviceId & 0xFF);
    memset(outPayload + 4, 0xFF, 8);
    return exchange(12, 50);
}

bool MouseCommunitiyNewDevice::pollPairing()
{
    clearBuffers();
    outPayload[0] = 0xA1;
    outPayload[1] = 0x01;
    int errors = 0;
    for (int poll = 0; poll < kPolls; ++poll) {
        devicePause(300);
        if (!write(2)) {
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
        if (inReport[0] == 1 && (inReport[1] == 1 || inReport[1] == 2)) {
            qDebug() << "对码成功";
            return true;
        }
    }
    return false;
}

bool MouseCommunitiyNewDevice::endPairing()
{
    clearBuffers();
    outPayload[0] = 0xA1;
    outPayload[1] = 0x84;
    return exchange(2, 50);
}

quint8 MouseCommunitiyNewDevice::readStatusByte()
{
    clearBuffers();
    outPayload[0] = 0xA7;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(50);
        if (!write(4))
            continue;
        devicePause(50);
        if (read() && inReport[0] == 1)
            return inReport[1];
    }
    return 0;
}

bool MouseCommunitiyNewDevice::entryPair()
{
    if (!hasDevice) {
        qDebug() << "Device未初始化";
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
