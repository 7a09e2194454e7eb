#pragma once

#include <memory>

// The pauses of the device exchanges (tens of milliseconds between a request
// and its answer, seconds between open retries) are product behaviour; they
// all go through this clock so that tests can replace it and simulate the
// waiting instead of doing it.
class KDeviceClock
{
public:
    virtual ~KDeviceClock() = default;
    virtual void pause(int ms) = 0;

    // The clock in use; a real sleeping clock unless one was installed.
    static KDeviceClock &instance();
    // Installs a clock (tests). Not to be called while device threads run.
    static void setInstance(std::unique_ptr<KDeviceClock> clock);
};

inline void devicePause(int ms)
{
    KDeviceClock::instance().pause(ms);
}
