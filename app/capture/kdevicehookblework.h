#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QSemaphore>

#include <atomic>
#include <deque>
#include <functional>

// Runs on the Bluetooth capture thread and pairs the two sources of the
// Bluetooth back end: a press the hook swallowed without knowing its mouse
// (hook event) and a press raw input saw on the product's Bluetooth mouse
// (raw event). A hook event that a raw event of the same value confirms
// becomes a captured value; one that stays unconfirmed for 100 ms came from
// another mouse and is replayed so that mouse keeps working.
class KDeviceHookBleWork : public QObject
{
    Q_OBJECT

public:
    // How long a press waits for its confirmation.
    static constexpr qint64 kConfirmWindowMs = 100;
    // Pause between passes while events wait.
    static constexpr int kPassPauseMs = 50;
    // Events of either list beyond this are not kept: more presses than a
    // person makes in far more than the confirmation window. A raw event
    // beyond it is dropped; a press beyond it is replayed at once.
    static constexpr int kMaxEvents = 256;

    // replay: gives a swallowed press back to the system (any thread).
    explicit KDeviceHookBleWork(std::function<void(ulong)> replay, QObject *parent = nullptr);

    // A swallowed press is never dropped: when the worker is not running
    // or its list is full, it is replayed at once.
    void addHookEvent(ulong value);
    void addRawEvent(ulong value);
    // Removes the oldest waiting raw event of this value (a press settled
    // elsewhere, whose raw event came first); false when there is none.
    bool takeRawEvent(ulong value);
    // Ends work(): clears running and wakes it; presses still waiting are
    // replayed as work() ends.
    void stop();
    // Marks the worker running before its thread starts, so that events
    // added before work() begins are kept.
    void arm();
    bool running() const { return m_running; }

signals:
    void sigKeyDown(ulong key);

public slots:
    void work();

private:
    struct Event
    {
        ulong value;
        qint64 queuedMs;
    };
    bool add(std::deque<Event> &list, ulong value);
    void wake();

    QMutex m_lock;
    std::deque<Event> m_hookEvents;
    std::deque<Event> m_rawEvents;
    std::atomic<bool> m_running{false};
    QSemaphore m_wake; // a wake-up signal: its count stays 0 or 1
    // Monotonic, so a press queued before midnight still ages.
    QElapsedTimer m_clock;
    std::function<void(ulong)> m_replay;
};
