#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class MouseCommunity;

// Pairing worker, living on the pairing thread: finds the receiver, opens its
// command channel and runs one pairing attempt.
class MCPairMutiThreadWork : public QObject
{
    Q_OBJECT
public:
    explicit MCPairMutiThreadWork(QObject *parent = nullptr);
    ~MCPairMutiThreadWork() override;

    // Parameters of the next run; written by the front object on its thread,
    // read at the start of a run on the pairing thread.
    std::atomic<int> type{1};
    std::atomic<int> deviceID{0};
    std::atomic<int> deviceType{0};

    bool isRunning() const { return running.load(); }

public Q_SLOTS:
    void slotStartPair();

Q_SIGNALS:
    void sigPairResult(bool status, QString msg);

private:
    MouseCommunity *mMouse = nullptr;
    std::atomic<bool> running{false};
    bool resultDelivered = false;
};
