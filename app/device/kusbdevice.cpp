#include "app/device/kusbdevice.h"

#include "platform/services.h"

#include <QDebug>

#include <cstdio>
#include <cstring>

#include "app/device/devicelog.h"

namespace KHID {

KUSBDevice::KUSBDevice(QObject *parent) : QObject(parent)
{
    qCDebug(lcDevice) << "+USBDevice";
    memset(m_outReport, 0, sizeof m_outReport);
    memset(m_inReport, 0, sizeof m_inReport);
}

KUSBDevice::~KUSBDevice()
{
    qCDebug(lcDevice) << "~USBDevice";
    if (m_running) {
        m_writeHandle.reset();
        m_readHandle.reset();
        m_running = false;
    }
}

bool KUSBDevice::initDevice(quint16 vendorId, quint16 productId, quint16 usage, quint16 usagePage,
                            quint16 featureReportLength)
{
    if (m_running) {
        qCDebug(lcDevice) << "initDevice : Device正在运行，请先停止Device!";
        return false;
    }
    bool found = false;
    enumerateDevices([&](KHidDetail d, bool &carryOn) {
        if (d.vendorID != vendorId || d.productID != productId || d.capAbilities.Usage != usage
            || d.capAbilities.UsagePage != usagePage)
            return;
        if (featureReportLength != 0 && d.capAbilities.FeatureReportByteLength != featureReportLength)
            return;
        m_detail = d;
        found = true;
        carryOn = false;
    });
    if (!found)
        return false;
    qCDebug(lcDevice) << "Init Device:";
    dumpDetail(m_detail);
    return openDevice();
}

bool KUSBDevice::openDevice()
{
    if (m_running)
        return false;
    int error = 0;
    m_writeHandle = platform::hid().open(m_detail.devicePath, platform::HidAccess::ReadWrite, &error);
    if (!m_writeHandle) {
        puts("error : CreateFile");
        fflush(stdout);
        qCDebug(lcDevice) << "打开写入句柄失败" << error;
        return false;
    }
    m_readHandle = platform::hid().open(m_detail.devicePath, platform::HidAccess::Read, &error);
    if (!m_readHandle) {
        puts("error : CreateFile");
        fflush(stdout);
        qCDebug(lcDevice) << "打开读取句柄失败" << error;
        m_writeHandle.reset();
        return false;
    }
    m_running = true;
    return true;
}

bool KUSBDevice::getInputReport(quint8 reportId, quint8 *out, int length)
{
    if (!m_running)
        return false;
    const int n = qMin<int>(m_detail.capAbilities.InputReportByteLength, kReportBufferSize);
    if (n <= 0)
        return false;
    memset(m_inReport, 0, size_t(n));
    m_inReport[0] = reportId;
    if (!m_readHandle->getInputReport(m_inReport, n))
        return false;
    // The report length comes from the device: never copy more than the
    // caller said its buffer holds.
    memcpy(out, m_inReport, size_t(length > 0 ? qMin(n, length) : n));
    return true;
}

bool KUSBDevice::setOutputReport(quint8 reportId, const quint8 *data, int length)
{
    if (!m_running)
        return false;
    const int n = qMin<int>(m_detail.capAbilities.OutputReportByteLength, kReportBufferSize);
    if (n <= 0)
        return false;
    memset(m_outReport, 0, size_t(n));
    m_outReport[0] = reportId;
    const int dataBytes = qBound(0, length, n - 1);
    if (dataBytes > 0)
        memcpy(m_outReport + 1, data, size_t(dataBytes));
    return m_writeHandle->setOutputReport(m_outReport, n);
}

} // namespace KHID
