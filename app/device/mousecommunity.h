#pragma once

#include "app/device/kusbdevice.h"

#include <QObject>
#include <QString>

// The receiver's command channel as the pairing worker drives it.
//
// Requests are output reports with report ID 0xBA: byte 0 the ID, the payload
// from byte 1, zeros up to OutputReportByteLength. The answer is input report
// 0xBA fetched right after; its byte 0 is a status (01 = done), e.g.
//   startPairing  A0 81 mode slot FF FF FF FF FF FF FF FF  (12 bytes)  -> 01 ..
//   pollPairing   A1 01                                    (2)         -> 01 01|02 = paired
//   endPairing    A1 84                                    (2)         -> 01 ..
//   readStatusByte A7 00 00 00                             (4)         -> 01 status
class MouseCommunity : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 kReportId = 0xBA;
    static constexpr int kBufferSize = 1024; // room for any answer; offsets used go up to 30

    struct DeviceInfo
    {
        QString name;
        quint32 vendorId = 0;
        quint32 productId = 0;
        quint32 usage = 0;
        quint32 usagePage = 0;
    };

    explicit MouseCommunity(QObject *parent = nullptr) : QObject(parent) {}
    ~MouseCommunity() override = default;

    bool hasDevice = false;
    DeviceInfo deviceInfo;
    KHID::KUSBDevice *device = nullptr;
    quint8 outPayload[kBufferSize] = {};
    quint8 reserved1[kBufferSize] = {};
    quint8 inReport[kBufferSize] = {};
    quint8 reserved2[kBufferSize] = {};
    qint32 pairType = 1;
    qint32 pairDeviceId = 0;
    qint32 pairDeviceType = 0;

public Q_SLOTS:
    virtual bool entryPair() = 0;

public:
    virtual quint8 readStatusByte() = 0;
    virtual bool startPairing() = 0;
    virtual bool pollPairing() = 0;
    virtual bool endPairing() = 0;

Q_SIGNALS:
    void sigPairResult(bool status, QString msg);
};
