#pragma once

#include "app/device/mousecommunity.h"

// Pairing channel of the receiver: one pairing attempt per entryPair().
class MouseCommunitiyNewDevice : public MouseCommunity
{
    Q_OBJECT
public:
    // Attempts of the acknowledged exchanges (start, end, status).
    static constexpr int kAttempts = 3;
    // Polls before pairing gives up: 50 x (300 + 50) ms, about 17.5 s.
    static constexpr int kPolls = 50;
    // Failed transfers during the poll that end it.
    static constexpr int kPollErrors = 3;

    explicit MouseCommunitiyNewDevice(QObject *parent = nullptr);
    ~MouseCommunitiyNewDevice() override;

public Q_SLOTS:
    bool entryPair() override;

public:
    quint8 readStatusByte() override;
    bool startPairing() override;
    bool pollPairing() override;
    bool endPairing() override;

private:
    bool write(int length);
    bool read();
    void clearBuffers();
    // pause, write, pause, read; up to kAttempts times. True on a successful read.
    bool exchange(int length, int pauseMs);
};
