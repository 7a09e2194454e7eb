#include "platform/input/sentinputlog.h"

#include <QElapsedTimer>

namespace platform {

SentInputLog::SentInputLog(std::function<qint64()> clockMs) : m_clock(std::move(clockMs))
{
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

void SentInputLog::expire(qint64 now)
{
    while (!m_entries.empty() && now - m_entries.front().sentMs > kLifetimeMs)
        m_entries.pop_front();
}

void SentInputLog::record(ObservedInput::Kind kind, int detail, bool press)
{
    QMutexLocker lock(&m_lock);
    const qint64 now = m_clock();
    expire(now);
    if (int(m_entries.size()) >= kMaxEntries)
        m_entries.pop_front();
    m_entries.push_back({kind, kind == ObservedInput::Motion ? 0 : detail,
                         kind == ObservedInput::Motion ? true : press, now});
}

bool SentInputLog::claim(const ObservedInput &seen)
{
    QMutexLocker lock(&m_lock);
    expire(m_clock());
    const int detail = seen.kind == ObservedInput::Motion ? 0 : seen.detail;
    const bool press = seen.kind == ObservedInput::Motion ? true : seen.press;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->kind == seen.kind && it->detail == detail && it->press == press) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

int SentInputLog::size()
{
    QMutexLocker lock(&m_lock);
    expire(m_clock());
    return int(m_entries.size());
}

} // namespace platform
