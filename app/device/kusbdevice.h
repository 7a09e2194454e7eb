#pragma once

#include "app/device/khid.h"

#include <QObject>

namespace KHID {

// The platform's file handle of an open collection; null is the invalid handle.
using HANDLE = platform::HidHandle;

// One opened collection of the receiver, for report exchange. Opened at most
// once; to open another collection the owner makes a new object.
class KUSBDevice : public QObject
{
    Q_OBJECT
public:
    // Staging buffer size of one report: larger than any report of the receiver.
    static constexpr int kReportBufferSize = 2048;

    explicit KUSBDevice(QObject *parent = nullptr);
    ~KUSBDevice() override;

    // Opens the first collection with these IDs, usage and usage page (and,
    // when featureReportLength is not 0, that feature report length).
    bool initDevice(quint16 vendorId, quint16 productId, quint16 usage, quint16 usagePage,
                    quint16 featureReportLength);

    // Fetches input report reportId into out (InputReportByteLength bytes,
    // report-ID position first, but at most `length` bytes when length > 0).
    bool getInputReport(quint8 reportId, quint8 *out, int length);
    // Sends reportId and `length` data bytes as one output report of
    // OutputReportByteLength bytes (cut or zero-padded).
    bool setOutputReport(quint8 reportId, const quint8 *data, int length);

    KHidDetail detail() const { return m_detail; }
    HANDLE readHandle() const { return m_readHandle; }
    bool isRunning() const { return m_running; }

private:
    bool openDevice();

    KHidDetail m_detail;
    HANDLE m_writeHandle;
    HANDLE m_readHandle;
    quint8 m_outReport[kReportBufferSize];
    quint8 m_inReport[kReportBufferSize];
    bool m_running = false;
};

} // namespace KHID
