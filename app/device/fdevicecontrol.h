#pragma once

#include "kusbdevice.h"

#include <QByteArray>
#include <QObject>

// The mouse's multi-host data through the receiver's command channel.
//
// Exchanges (output report 0xBA with the payload, then input report 0xBA;
// in[0] of the answer is a status, in[n] byte n):
//   readRfAddress     AC                 (12 bytes) -> in[1..4] the receiver's RF address, big-endian
//   readDeviceInfo    AE 01, then AE 00  (12)       -> in[1..4] model, in[5] battery, in[6] current slot,
//                                                      in[7+4i..10+4i] RF address of slot i (FFFFFFFF empty)
//   readDeviceMatrix  B1 01, then B1 00  (12)       -> in[1..6] device matrix
//   sendDeviceMatrix  B0 d0..            (12)       -> any answer
//   switchDevice      AD xl xh yl yh id r3 r2 r1 r0 (32), no answer; r only for id FF
// Example: switchDevice(2, 0x0102, 0x0304, 0) sends BA AD 02 01 04 03 02 00 00 00 00 ... (zeros to 33 bytes).
class FDeviceControl : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 kReportId = 0xBA;
    static constexpr int kBufferSize = 1024;
    static constexpr int kAttempts = 3;
    // sendDeviceMatrix: B0 plus at most this many data bytes fit in its 12.
    static constexpr int kMaxMatrixBytes = 11;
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

protected:
    QByteArray deviceArray;
    quint8 encodedMatrix[6] = {0xFF, 0, 0, 0, 0, 0};
    KHID::KUSBDevice *device = nullptr;
    bool initialised = false;
    quint16 productId = 0x2030;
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
