#pragma once

#include "app/device/kusbdevice.h"
#include "platform/receiver/receiverprotocol.h"

#include <QMutex>
#include <QThread>

#include <atomic>

// Listens on the receiver's interrupt channel for report 9, which the mouse
// sends when it arrives from another host (platform/receiver/receiverprotocol.h):
//   [09, x lo, x hi, y lo, y hi, ...]  x, y the pointer position it brings.
class FInterruputRead : public QThread
{
    Q_OBJECT
public:
    // Bytes asked for per blocking read; the report is kInterruptReportLength.
    static constexpr int kReadSize = 128;
    // Read failures that end the thread (an unplugged receiver fails every read).
    static constexpr int kMaxReadFailures = 4;
    static constexpr int kOpenRetries = 5;

    explicit FInterruputRead(QObject *parent = nullptr);
    // Stops the thread (ending a blocked read) and waits for it.
    ~FInterruputRead() override;

    void setProductId(quint16 productId);
    // Ends the run: a blocked read returns at once and the loop stops without
    // further signals. Safe from any thread; the owner then wait()s. Called
    // before the run begins, it makes that run end at once.
    void stop();

Q_SIGNALS:
    void postMsg(QString msg);
    void sigData(int x, int y);

protected:
    void run() override;

private:
    void runReader();
    KHID::KUSBDevice *device = nullptr;
    std::atomic<quint16> productId{platform::receiver::kProductId};
    std::atomic<bool> m_stop{false};
    QMutex m_handleLock; // guards m_handle between run() and stop()
    KHID::HANDLE m_handle;
};
