#include "app/device/fdevicecontrol.h"

#include "app/device/kdeviceclock.h"
#include "app/device/devicelog.h"

#include <QDebug>
#include <QThread>

#include <cstring>

using namespace platform::receiver;

namespace {

// Lower-case hexadecimal without leading zeros, as the log shows bytes.
QString hexByte(quint8 b)
{
    return QString::number(b, 16);
}
} // namespace

FDeviceControl::FDeviceControl(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QVector<uint>>("QVector<uint>");
}

FDeviceControl::~FDeviceControl()
{
    if (!device)
        return;
    // A device whose thread has ended would never see its deferred deletion.
    if (device->thread() == QThread::currentThread() || device->thread()->isFinished())
        delete device;
    else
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
    bool ok = device->initDevice(kVendorId, productId, kCommandUsage, kCommandUsagePage, 0);
    for (int retry = 0; !ok && retry < kOpenRetries; ++retry) {
        devicePause(1000);
        ok = device->initDevice(kVendorId, productId, kCommandUsage, kCommandUsagePage, 0);
    }
    initialised = ok;
    qCDebug(lcDevice) << "[INFO] init device" << initialised;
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
        qCDebug(lcDevice) << "send errot" << (caps.isEmpty() ? 0 : int(caps.first().ReportID));
    }
    return false;
}

bool FDeviceControl::read(bool logFailure)
{
    if (device && device->getInputReport(kReportId, answer, kBufferSize))
        return true;
    if (logFailure)
        qCDebug(lcDevice) << "read error";
    return false;
}

quint32 FDeviceControl::readRfAddress()
{
    if (!device) {
        qCDebug(lcDevice) << "device no init";
        return 0;
    }
    clearBuffers();
    request[0] = kCommandRfAddress;
    devicePause(10);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(40);
        if (!write(kRequestLength, false))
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
    request[1] = kDataStart;
    devicePause(10);
    if (!write(kRequestLength))
        return false;
    devicePause(40);
    if (!read())
        return false;
    request[1] = kDataPoll;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(40);
        if (!write(kRequestLength))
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
        qCDebug(lcDevice) << "device no init";
        return false;
    }
    if (!startAndPoll(kCommandDeviceInfo, kInfoFirstRf, kInfoFirstRf + 4 * kSlots - 1))
        return false;
    for (int i = 0; i < kSlots; ++i) {
        const quint8 *p = answer + kInfoFirstRf + 4 * i;
        rf[i] = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    *currentId = answer[kInfoCurrentSlot];
    *power = answer[kInfoBattery];
    qCDebug(lcDevice).noquote() << "当前设备型号:" << hexByte(answer[1]) + hexByte(answer[2]) + hexByte(answer[3]) + hexByte(answer[4]);
    qCDebug(lcDevice).noquote() << "设备电量:" << answer[5];
    qCDebug(lcDevice).noquote() << "设备ID号:" << answer[6];
    for (int i = 0; i < kSlots; ++i) {
        const quint8 *p = answer + kInfoFirstRf + 4 * i;
        qCDebug(lcDevice).noquote() << QStringLiteral("设备%1RF地址:").arg(i) << hexByte(p[0]) << hexByte(p[1]) << hexByte(p[2])
                                    << hexByte(p[3]);
    }
    return true;
}

bool FDeviceControl::readDeviceMatrix(quint8 array[6])
{
    if (!device) {
        qCDebug(lcDevice) << "device no init";
        return false;
    }
    if (!startAndPoll(kCommandReadMatrix, kMatrixAnswer, kMatrixAnswer + kMatrixLength - 1))
        return false;
    memcpy(array, answer + kMatrixAnswer, kMatrixLength);
    qCDebug(lcDevice).noquote() << "设备矩阵信息:" << hexByte(answer[1]) << hexByte(answer[2]) << hexByte(answer[3])
                                << hexByte(answer[4]) << hexByte(answer[5]) << hexByte(answer[6]);
    return true;
}

bool FDeviceControl::sendDeviceMatrix(const quint8 *data, int *length)
{
    clearBuffers();
    request[0] = kCommandWriteMatrix;
    // Only 11 data bytes fit behind B0 in the 12-byte request.
    const int n = qBound(0, length ? *length : 0, kMaxMatrixBytes);
    if (n > 0)
        memcpy(request + 1, data, size_t(n));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        devicePause(40);
        if (!write(kRequestLength))
            continue;
        devicePause(40);
        if (read())
            return true;
    }
    qCDebug(lcDevice) << "写入矩阵信息失败";
    return false;
}

void FDeviceControl::switchDevice(int id, int x, int y, quint32 rf)
{
    quint8 payload[kSwitchRequestLength] = {};
    payload[0] = kCommandSwitchHost;
    payload[1] = quint8(x & 0xFF);
    payload[2] = quint8((x >> 8) & 0xFF);
    payload[3] = quint8(y & 0xFF);
    payload[4] = quint8((y >> 8) & 0xFF);
    payload[5] = quint8(id);
    if (quint8(id) == kSwitchByRfAddress) {
        payload[6] = quint8(rf >> 24);
        payload[7] = quint8(rf >> 16);
        payload[8] = quint8(rf >> 8);
        payload[9] = quint8(rf);
    }
    devicePause(10);
    if (device)
        device->setOutputReport(kReportId, payload, kSwitchRequestLength);
}

// ------------------------------------------------------------ multi-host data

QByteArray FDeviceControl::decodeMatrix(const QByteArray &matrix)
{
    QByteArray out(kSlots, char(0xFF));
    for (int k = 0; k < qMin(matrix.size(), kSlots); ++k) {
        const quint8 b = quint8(matrix[k]);
        if (b == 0x00 || b == 0xFF)
            continue;
        const quint8 high = (b >> 3) & 7;
        const quint8 low = b & 7;
        const bool rightHigh = (b >> 6) >= 2;
        const quint8 left = rightHigh ? low : high;
        const quint8 right = rightHigh ? high : low;
        if (left == right)
            continue;
        int placed = 0; // members placed into free positions, left first
        for (int j = 0; j < kSlots && placed < 2; ++j) {
            const quint8 o = quint8(out[j]);
            if (o == 0xFF) {
                out[j] = char(placed == 0 ? left : right);
                ++placed;
            } else if (o == left && j + 1 < kSlots) {
                out[j + 1] = char(right);
                break;
            } else if (o == right && j >= 1) {
                out[j - 1] = char(left);
                break;
            }
        }
    }
    return out;
}

QByteArray FDeviceControl::buildDeviceArray(int currentId, const quint32 rf[6], const QByteArray &order)
{
    int validCount = 0;
    for (int i = 0; i < kSlots; ++i)
        if (rf[i] != kEmptySlot)
            ++validCount;
    bool broken = false;
    bool currentPresent = false;
    for (const char c : order) {
        const quint8 id = quint8(c);
        if (id == 0xFF)
            continue;
        if (id >= kSlots || rf[id] == kEmptySlot) {
            broken = true;
            break;
        }
        if (id == currentId)
            currentPresent = true;
    }
    QByteArray array;
    for (const char c : order)
        if (quint8(c) != 0xFF && !array.contains(c))
            array.append(c);
    if (array.size() != validCount || broken || !currentPresent) {
        array.clear();
        for (int i = 0; i < kSlots; ++i)
            if (rf[i] != kEmptySlot)
                array.append(char(i));
    }
    return array;
}

bool FDeviceControl::encodeDeviceArray(const QByteArray &array, quint8 out[6])
{
    if (array.size() > kMaxArrayIds)
        return false;
    for (const char c : array)
        if (quint8(c) >= kSlots) // three bits per slot field, and only six slots exist
            return false;
    memset(out, 0xFF, kSlots);
    for (int i = 0; i + 1 < array.size(); ++i) {
        const quint8 left = quint8(array[i]);
        const quint8 right = quint8(array[i + 1]);
        out[i] = left == right ? 0x00 : quint8(0x80 + 8 * right + left);
    }
    return true;
}

void FDeviceControl::getDeviceData(bool hasRf)
{
    auto fail = [this](bool rfStep) {
        if (rfStep)
            qCDebug(lcDevice) << "getRFError";
        Q_EMIT sigErrorData(false, tr("Getting mouse data"));
    };
    if (!hasRf) {
        if (!device) {
            qCDebug(lcDevice) << "device no init";
            fail(true);
            return;
        }
        const quint32 rf = readRfAddress();
        if (rf == 0) {
            fail(true);
            return;
        }
        Q_EMIT sigDeviceRF(rf);
    }
    devicePause(10);
    quint32 rf[kSlots] = {};
    int currentId = 0;
    int power = -1;
    if (!readDeviceInfo(rf, &currentId, &power)) {
        fail(false);
        return;
    }
    devicePause(40);
    quint8 matrix[kSlots];
    if (!readDeviceMatrix(matrix)) {
        fail(false);
        return;
    }
    devicePause(40);
    const QByteArray order = decodeMatrix(QByteArray(reinterpret_cast<const char *>(matrix), kSlots));
    const QByteArray array = buildDeviceArray(currentId, rf, order);
    Q_EMIT sigDeviceData(currentId, QVector<uint>(rf, rf + kSlots), int(sizeof rf), array, power);
}

void FDeviceControl::getDevicePower()
{
    quint32 rf[kSlots] = {};
    int currentId = 0;
    int power = -1;
    if (readDeviceInfo(rf, &currentId, &power))
        qCDebug(lcDevice) << "device power:" << power;
    else
        power = -1;
    Q_EMIT sigDevicePower(power);
}

void FDeviceControl::writeDeviceArray(QByteArray array)
{
    const QString failed = tr("Switch failed. Please click again with the mouse to try");
    quint8 bytes[kSlots];
    // An array six bytes cannot encode is refused rather than written garbled.
    if (!encodeDeviceArray(array, bytes)) {
        Q_EMIT sigSetMsg(false, failed);
        return;
    }
    int length = kSlots;
    const bool sent = sendDeviceMatrix(bytes, &length);
    // The pause and the read-back follow a failed send too: the log then
    // shows what the mouse holds, and the device gets the same rhythm.
    devicePause(40);
    quint8 readBack[kSlots];
    const bool read = readDeviceMatrix(readBack);
    if (sent && read && memcmp(bytes, readBack, kSlots) == 0)
        Q_EMIT sigArrayUpdate(array);
    else
        Q_EMIT sigSetMsg(false, failed);
}

void FDeviceControl::addDeviceId(int id, bool onlySet)
{
    if (!onlySet) {
        quint32 rf[kSlots] = {};
        int currentId = 0;
        int power = -1;
        quint8 matrix[kSlots];
        // Only a slot ID can join the array.
        const bool read = id >= 0 && id < kSlots && readDeviceInfo(rf, &currentId, &power)
                          && (devicePause(40), readDeviceMatrix(matrix));
        if (!read) {
            Q_EMIT sigRetUpdatArray(false, false, tr("Updating mouse data"));
            return;
        }
        deviceArray = buildDeviceArray(currentId, rf,
                                       decodeMatrix(QByteArray(reinterpret_cast<const char *>(matrix), kSlots)));
        if (!deviceArray.contains(char(id)))
            deviceArray.append(char(id));
        memset(encodedMatrix, 0xFF, kSlots);
        if (deviceArray.size() >= 2) {
            encodeDeviceArray(deviceArray, encodedMatrix);
            devicePause(40);
        } else {
            devicePause(10);
        }
    }
    int length = kSlots;
    if (sendDeviceMatrix(encodedMatrix, &length)) {
        Q_EMIT sigRetUpdatArray(true, false, tr("Updated successed"));
        return;
    }
    if (onlySet)
        devicePause(40);
    Q_EMIT sigRetUpdatArray(false, true, tr("Updating mouse data"));
}

void FDeviceControl::deleteDeviceID(int id, bool onlySet)
{
    if (!onlySet) {
        quint32 rf[kSlots] = {};
        int currentId = 0;
        int power = -1;
        quint8 matrix[kSlots];
        if (!readDeviceInfo(rf, &currentId, &power) || (devicePause(40), !readDeviceMatrix(matrix))) {
            Q_EMIT sigRetDeleteArray(false, false, tr("Updating mouse data"));
            return;
        }
        deviceArray = buildDeviceArray(currentId, rf,
                                       decodeMatrix(QByteArray(reinterpret_cast<const char *>(matrix), kSlots)));
        deviceArray.replace(QByteArray(1, char(id)), QByteArray());
        memset(encodedMatrix, 0xFF, kSlots);
        if (deviceArray.size() >= 2)
            encodeDeviceArray(deviceArray, encodedMatrix);
    }

    bool cleared = false;
    if (id >= 0 && id < kSlots) {
        const quint8 clear[kSlots] = {kClearSlots, quint8(1 << id), 0xFF, 0xFF, 0xFF, 0xFF};
        int length = kSlots;
        if (sendDeviceMatrix(clear, &length)) {
            devicePause(10);
            quint32 rf[kSlots] = {};
            int currentId = 0;
            int power = -1;
            cleared = readDeviceInfo(rf, &currentId, &power) && rf[id] == kEmptySlot;
        }
    }
    if (!cleared) {
        Q_EMIT sigRetDeleteArray(false, true, tr("Updating mouse data"));
        return;
    }
    devicePause(10);
    int length = kSlots;
    if (sendDeviceMatrix(encodedMatrix, &length))
        Q_EMIT sigRetDeleteArray(true, false, tr("Updated successed"));
    else
        Q_EMIT sigRetDeleteArray(false, true, tr("Updating mouse data"));
}
