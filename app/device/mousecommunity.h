#pragma once

#include "app/device/kusbdevice.h"
#include "platform/receiver/receiverprotocol.h"

#include <QObject>
#include <QString>

// The receiver's command channel as the pairing worker drives it: start
// pairing, poll, end pairing and the status byte (the requests and answers
// are in platform/receiver/receiverprotocol.h).
class MouseCommunity : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 kReportId = platform::receiver::kCommandReportId;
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
