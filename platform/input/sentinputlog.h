#pragma once

#include "platform/input/input.h"

#include <QMutex>

#include <deque>
#include <functional>

namespace platform {

// The program's own record of the events it synthesised, in the terms an
// observer of the display server sees (X keycode or button, press or
// release). Stands for the extra-information marker: an observer claims each
// of our events once.
//
// Bounded in time and size: an entry that nobody claims within kLifetimeMs
// (no observer runs) is dropped, so a later identical event from another
// program is not taken for ours; at most kMaxEntries are kept.
class SentInputLog
{
public:
    static constexpr qint64 kLifetimeMs = 2000;
    // Far above one burst of the executor (a triple click is 6 events).
    static constexpr int kMaxEntries = 1024;

    explicit SentInputLog(std::function<qint64()> clockMs = {});

    void record(ObservedInput::Kind kind, int detail, bool press);
    // Removes and reports the oldest unexpired entry matching seen.
    bool claim(const ObservedInput &seen);
    int size();

private:
    struct Entry
    {
        ObservedInput::Kind kind;
        int detail;
        bool press;
        qint64 sentMs;
    };
    void expire(qint64 now);

    QMutex m_lock;
    std::function<qint64()> m_clock;
    std::deque<Entry> m_entries;
};

} // namespace platform
