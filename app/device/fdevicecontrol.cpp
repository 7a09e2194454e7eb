#include "fdevicecontrol.h"

#include "kdeviceclock.h"

#include <QDebug>

#include <cstring>

namespace {
constexpr quint16 kReceiverVendorId = 0x2F1C;
constexpr quint16 kCommandUsage = 0x0E;
constexpr quint16 kCommandUsagePage = 0xFF00;

// Lower-case hexadecimal without leading zeros, as the log shows bytes.
QString hexByte(quint8 b)
{
    return QString::number(b, 16);
}
} // namespace

FDeviceControl::FDeviceControl(QObject *parent) : QObject(parent) {}

FDeviceControl::~FDeviceControl()
{
    if (device)
        device->deleteLater();
}

bool FDeviceControl::initDevice(int id)
{
    productId = quint16(id);
    if (device) {
        device->deleteLater();
        device = nullptr;
    }
    device = new KHID::KUSBDevice;
    bool ok = device->initDevice(kReceiverVendorId, productId, kCommandUsage, kCommandUsagePage, 0);
    for (int retry = 0; !ok && retry < kOpenRetries; ++retry) {
        devicePause(1000);
        ok = device->initDevice(kReceiverVendorId, productId, kCommandUsage, kCommandUsagePage, 0);
    }
    initialised = ok;
    qDebug() << "[INFO] init device" << initialised;
    return initialised;
}

void FDeviceControl::clearBuffers()
{
    memset(request, 0, sizeof request);
    memset(answer, 0, sizeof answer);
}

bool FDeviceControl::write(int length, bool logFailure)
{
    if (device && device->setOutputReport(kReportId, request, length))
        return true;
    if (logFailure) {
        const QVector<HIDP_VALUE_CAPS> caps = device ? device->detail().capAbilitiesValue : QVector<HIDP_VALUE_CAPS>();
        qDebug() << "send errot" << (caps.isEmpty() ? 0 : int(caps.first().ReportID));
    }
    return false;
}

bool FDeviceControl::read(bool logFailure)
{
    if (device && device->getInputReport(kReportId, answer, kBufferSize))
        return true;
    if (logFailure)
        qDebug() << "read error";
    return false;
}

quint32 FDeviceControl::readRfAddress()
{
    if (!device) {
        qDebug() << "device no init";
        return 0;
    }
    clearBuffers();
    request[0] = 0xAC;
    devicePause(10);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(40);
        if (!write(12, false))
            continue;
        devicePause(40);
        if (read(false))
            return quint32(answer[1]) << 24 | quint32(answer[2]) << 16 | quint32(answer[3]) << 8 | answer[4];
    }
    return 0;
}

bool FDeviceControl::startAndPoll(quint8 command, int validFrom, int validTo)
{
    clearBuffers();
    request[0] = command;
    request[1] = 0x01;
    devicePause(10);
    if (!write(12))
        return false;
    devicePause(40);
    if (!read())
        return false;
    request[1] = 0x00;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(40);
        if (!write(12))
            continue;
        devicePause(40);
        if (!read())
            continue;
        for (int i = validFrom; i <= validTo; ++i)
            if (answer[i] != 0)
                return true;
    }
    return false;
}

bool FDeviceControl::readDeviceInfo(quint32 rf[6], int *currentId, int *power)
{
    if (!device) {
        qDebug() << "device no init";
        return false;
    }
    if (!startAndPoll(0xAE, 7, 30))
        return false;
    for (int i = 0; i < 6; ++i) {
        const quint8 *p = answer + 7 + 4 * i;
        rf[i] = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    *currentId = answer[6];
    *power = answer[5];
    qDebug().noquote() << "当前设备型号:" << hexByte(answer[1]) + hexByte(answer[2]) + hexByte(answer[3]) + hexByte(answer[4]);
    qDebug().noquote() << "设备电量:" << answer[5];
    qDebug().noquote() << "设备ID号:" << answer[6];
    for (int i = 0; i < 6; ++i) {
        const quint8 *p = answer + 7 + 4 * i;
        qDebug().noquote() << QStringLiteral("设备%1RF地址:").arg(i) << hexByte(p[0]) << hexByte(p[1]) << hexByte(p[2])
                           << hexByte(p[3]);
    }
    return true;
}

bool FDeviceControl::readDeviceMatrix(quint8 array[6])
{
    if (!device) {
        qDebug() << "device no init";
        return false;
    }
    if (!startAndPoll(0xB1, 1, 6))
        return false;
    memcpy(array, answer + 1, 6);
    qDebug().noquote() << "设备矩阵信息:" << hexByte(answer[1]) << hexByte(answer[2]) << hexByte(answer[3])
                       << hexByte(answer[4]) << hexByte(answer[5]) << hexByte(answer[6]);
    return true;
}

bool FDeviceControl::sendDeviceMatrix(const quint8 *data, int *length)
{
    clearBuffers();
    request[0] = 0xB0;
    // Only 11 data bytes fit behind B0 in the 12-byte request.
    const int n = qBound(0, length ? *length : 0, kMaxMatrixBytes);
    if (n > 0)
        memcpy(request + 1, data, size_t(n));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(40);
        if (!write(12))
            continue;
        devicePause(40);
        if (read())
            return true;
    }
    qDebug() << "写入矩阵信息失败";
    return false;
}

void FDeviceControl::switchDevice(int id, int x, int y, quint32 rf)
{
    quint8 payload[32] = {};
    payload[0] = 0xAD;
    payload[1] = quint8(x & 0xFF);
    payload[2] = quint8((x >> 8) & 0xFF);
    payload[3] = quint8(y & 0xFF);
    payload[4] = quint8((y >> 8) & 0xFF);
    payload[5] = quint8(id);
    if (quint8(id) == 0xFF) {
        payload[6] = quint8(rf >> 24);
        payload[7] = quint8(rf >> 16);
        payload[8] = quint8(rf >> 8);
        payload[9] = quint8(rf);
    }
    devicePause(10);
    if (device)
        device->setOutputReport(kReportId, payload, 32);
}
