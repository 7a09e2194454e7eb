#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _XDisplay Display;

// One input event as it reached the X server (an XInput2 raw event).
struct RawEvent
{
    enum Type { KeyDown, KeyUp, ButtonDown, ButtonUp, Motion };
    Type type = KeyDown;
    int detail = 0;          // keycode or button
    int sourceDevice = 0;    // the slave device the event came from
    unsigned long serverTime = 0; // X server time, ms
    qint64 receivedNs = 0;   // CLOCK_MONOTONIC when the recorder read it

    // "key 37 down", "button 3 up", "motion"
    QString toString() const;
};

// Records every raw key, button (and optionally motion) event of an X
// server from its own connection, selecting XInput2 raw events on the root
// window, so a test sees the exact sequence that reached the server
// whatever client or grab received it.
class RawEventRecorder
{
public:
    RawEventRecorder() = default;
    ~RawEventRecorder();

    bool start(const QByteArray &display, bool withMotion = false);
    void stop();

    // Marks the end of what was sent so far with a sentinel key (sent from
    // this connection through XTest, after everything the server already
    // queued) and returns the events recorded before it, removing them.
    // Empty and *ok false when the sentinel does not come back in time.
    QVector<RawEvent> drain(int timeoutMs = 5000, bool *ok = nullptr);
    // Waits until at least count events are recorded; they stay recorded.
    bool waitForCount(int count, int timeoutMs);
    QVector<RawEvent> events();
    void clear();

    static QStringList describe(const QVector<RawEvent> &events);
    // A click sent through XTest by the recorder's own connection: another
    // program's synthesised input.
    void clickAsAnotherClient(int button);
    // The keycode that types keysym in the server's current map (0: none).
    int keycodeOf(unsigned long keysym);

private:
    void run();

    QByteArray m_name;
    Display *m_display = nullptr;
    std::mutex m_xlock; // Xlib calls on m_display
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    int m_opcode = 0;
    int m_sentinel = 0;
    bool m_withMotion = false;

    std::mutex m_lock;
    std::condition_variable m_changed;
    QVector<RawEvent> m_events;
    int m_sentinelsSeen = 0;
    int m_beforeSentinel = 0; // events recorded before the last sentinel
};
