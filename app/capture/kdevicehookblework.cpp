#include "app/capture/kdevicehookblework.h"

#include "app/capture/capturelog.h"

#include <QDebug>
#include <QThread>
#include <QVector>

KDeviceHookBleWork::KDeviceHookBleWork(std::function<void(ulong)> replay, QObject *parent)
    : QObject(parent), m_replay(std::move(replay))
{
    m_clock.start();
}

void KDeviceHookBleWork::addHookEvent(ulong value)
{
    // The system has not seen this press: dropping it would lose it.
    if (!add(m_hookEvents, value) && m_replay)
        m_replay(value);
}

void KDeviceHookBleWork::addRawEvent(ulong value)
{
    add(m_rawEvents, value);
}

bool KDeviceHookBleWork::takeRawEvent(ulong value)
{
    QMutexLocker lock(&m_lock);
    const qint64 now = m_clock.elapsed();
    for (auto it = m_rawEvents.begin(); it != m_rawEvents.end(); ++it) {
        if (it->value == value && now - it->queuedMs <= kConfirmWindowMs) {
            m_rawEvents.erase(it);
            return true;
        }
    }
    return false;
}

bool KDeviceHookBleWork::add(std::deque<Event> &list, ulong value)
{
    QMutexLocker lock(&m_lock);
    // Checked under the lock: work() replays what is left once it sees
    // running cleared, so nothing is added after that.
    if (!m_running)
        return false;
    if (list.size() >= size_t(kMaxEvents)) {
        qCWarning(lcCapture) << "KDeviceHookBleWork: too many waiting events, one not kept";
        return false;
    }
    list.push_back({value, m_clock.elapsed()});
    wake();
    return true;
}

void KDeviceHookBleWork::wake()
{
    if (m_wake.available() < 1)
        m_wake.release();
}

void KDeviceHookBleWork::arm()
{
    m_running = true;
}

void KDeviceHookBleWork::stop()
{
    QMutexLocker lock(&m_lock);
    m_running = false;
    wake();
}

void KDeviceHookBleWork::work()
{
    // running was set by arm() before the thread started: a stop() that
    // comes first is kept.
    while (m_running) {
        bool empty;
        {
            QMutexLocker lock(&m_lock);
            empty = m_hookEvents.empty() && m_rawEvents.empty();
        }
        if (empty)
            m_wake.acquire();

        bool pause = false;
        QVector<ulong> due;
        {
            QMutexLocker lock(&m_lock);
            const qint64 now = m_clock.elapsed();
            if (m_rawEvents.empty()) {
                for (auto it = m_hookEvents.begin(); it != m_hookEvents.end();) {
                    if (now - it->queuedMs > kConfirmWindowMs) {
                        qCDebug(lcCapture).noquote() << "KDeviceHookBleWork simulator Key: " << it->value;
                        due.append(it->value);
                        it = m_hookEvents.erase(it);
                    } else {
                        ++it;
                    }
                }
                pause = !m_hookEvents.empty();
            } else {
                const ulong raw = m_rawEvents.front().value;
                for (auto it = m_hookEvents.begin(); it != m_hookEvents.end(); ++it) {
                    if (it->value == raw) {
                        emit sigKeyDown(raw);
                        qCDebug(lcCapture) << "xxxxxx" << QThread::currentThreadId();
                        m_hookEvents.erase(it);
                        m_rawEvents.pop_front();
                        break;
                    }
                }
                // Every expired raw event goes, not only the first: raw
                // events of presses settled elsewhere must not pile up.
                while (!m_rawEvents.empty() && now - m_rawEvents.front().queuedMs > kConfirmWindowMs)
                    m_rawEvents.pop_front();
                if (!m_rawEvents.empty())
                    pause = true;
            }
        }
        // Replayed and paused outside the lock: the hook adds events from
        // the main thread meanwhile.
        for (ulong value : qAsConst(due))
            if (m_replay)
                m_replay(value);
        if (pause && m_running)
            QThread::msleep(kPassPauseMs);
    }
    // Presses still waiting for their confirmation go back to the system.
    std::deque<Event> left;
    {
        QMutexLocker lock(&m_lock);
        left.swap(m_hookEvents);
        m_rawEvents.clear();
    }
    for (const Event &e : left)
        if (m_replay)
            m_replay(e.value);
    qCDebug(lcCapture) << "[INFO] KDeviceHookBleWork thread end!";
}
