#include "app/device/kdeviceclock.h"

#include <QThread>

namespace {

class SleepingClock : public KDeviceClock
{
public:
    void pause(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
};

std::unique_ptr<KDeviceClock> &slot()
{
    static std::unique_ptr<KDeviceClock> clock = std::make_unique<SleepingClock>();
    return clock;
}

} // namespace

KDeviceClock &KDeviceClock::instance()
{
    return *slot();
}

void KDeviceClock::setInstance(std::unique_ptr<KDeviceClock> clock)
{
    slot() = clock ? std::move(clock) : std::make_unique<SleepingClock>();
}
