#pragma once

#include "app/device/kusbdevice.h"
#include "platform/receiver/receiverprotocol.h"

#include <QByteArray>
#include <QObject>
#include <QVector>

// The mouse's multi-host data through the receiver's command channel
// (requests, answers and the device matrix: platform/receiver/receiverprotocol.h):
//   readRfAddress     AC                 -> the receiver's RF address
//   readDeviceInfo    AE 01, then AE 00  -> model, battery, current slot, RF address of each slot
//   readDeviceMatrix  B1 01, then B1 00  -> device matrix
//   sendDeviceMatrix  B0 d0..            -> any answer
//   switchDevice      AD xl xh yl yh id r3 r2 r1 r0, no answer; r only for id FF
// Example: switchDevice(2, 0x0102, 0x0304, 0) sends BA AD 02 01 04 03 02 00 00 00 00 ... (zeros to 33 bytes).
//
// Device array: slot IDs (0-5) left to right, one byte each, e.g. 00 01 02.
// The program writes the matrix as 0x80 + 8 * right + left per pair (00 for a
// pair of equal IDs) and FF after the last pair: 00 01 02 -> 88 91 FF FF FF FF.
// Six bytes hold six pairs, so a device array has at most seven IDs.
// Slot-clear request: B0 3F m FF FF FF FF, m the bit of the slot (1, 2, 4 .. 32).
class FDeviceControl : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 kReportId = platform::receiver::kCommandReportId;
    static constexpr int kBufferSize = 1024;
    static constexpr int kAttempts = 3;
    // sendDeviceMatrix: B0 plus at most this many data bytes fit in its 12.
    static constexpr int kMaxMatrixBytes = platform::receiver::kRequestLength - 1;
    // initDevice: one attempt and this many retries, 1000 ms apart.
    static constexpr int kOpenRetries = 5;

    explicit FDeviceControl(QObject *parent = nullptr);
    ~FDeviceControl() override;

    // Opens the command channel of the receiver with this product ID.
    bool initDevice(int productId);

    quint32 readRfAddress();
    bool readDeviceInfo(quint32 rf[6], int *currentId, int *power);
    bool readDeviceMatrix(quint8 array[6]);
    bool sendDeviceMatrix(const quint8 *data, int *length);
    void switchDevice(int id, int x, int y, quint32 rf);

    bool isInitialised() const { return initialised; }

    static constexpr quint32 kEmptySlot = platform::receiver::kEmptySlot;
    static constexpr int kSlots = platform::receiver::kSlotCount;
    // Six matrix bytes encode six pairs: seven IDs at most.
    static constexpr int kMaxArrayIds = platform::receiver::kMatrixLength + 1;

    // Matrix bytes -> left-to-right order (FF where unused).
    static QByteArray decodeMatrix(const QByteArray &matrix);
    // The device array from the current slot, the RF buffer and a decoded
    // order; falls back to all non-empty slots in ascending order.
    static QByteArray buildDeviceArray(int currentId, const quint32 rf[6], const QByteArray &order);
    // Device array -> six matrix bytes; false (and *out untouched) for an
    // array that six bytes cannot hold or that names no slot.
    static bool encodeDeviceArray(const QByteArray &array, quint8 out[6]);

public Q_SLOTS:
    void getDeviceData(bool hasRf);
    void getDevicePower();
    void writeDeviceArray(QByteArray array);
    void addDeviceId(int id, bool onlySet = false);
    void deleteDeviceID(int id, bool onlySet = false);

Q_SIGNALS:
    void sigMessage(bool status, QString mgs);
    // RFbuffer is the receiver's own copy of the six slot addresses.
    void sigDeviceData(int currentID, QVector<uint> RFbuffer, int RFsize, QByteArray array, int power);
    void sigDeviceRF(uint rf);
    void sigDevicePower(int power);
    void sigErrorData(bool status, QString msg);
    void sigSetMsg(bool status, QString msg);
    void sigArrayUpdate(QByteArray array);
    void sigRetUpdatArray(bool state, bool onlySet, QString msg);
    void sigRetDeleteArray(bool state, bool onlySet, QString msg);

protected:
    QByteArray deviceArray;
    quint8 encodedMatrix[6] = {0xFF, 0, 0, 0, 0, 0};
    KHID::KUSBDevice *device = nullptr;
    bool initialised = false;
    quint16 productId = platform::receiver::kProductId;
    quint8 request[kBufferSize] = {};
    quint8 requestReserved[kBufferSize] = {};
    quint8 answer[kBufferSize] = {};
    quint8 answerReserved[kBufferSize] = {};

private:
    bool write(int length, bool logFailure = true);
    bool read(bool logFailure = true);
    void clearBuffers();
    // Start request (xx 01), then up to three polls (xx 00) until valid.
    bool startAndPoll(quint8 command, int validFrom, int validTo);
};
