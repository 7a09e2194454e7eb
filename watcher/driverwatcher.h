#pragma once

#include "platform/processes/processes.h"

#include <QString>

#include <chrono>
#include <functional>

// Restarts the main program: ends every copy of it that runs from the
// watcher's folder, then starts it again from there.
//
// It ends a copy the way a session ends it, with SIGTERM, so the copy tears
// down and saves its settings; only a copy that outlives the wait gets
// SIGKILL. The new copy is started as the user had started the old one (its
// arguments and environment), or with the watcher's own when none ran.
class DriverWatcher
{
public:
    // File name of the main program in the watcher's folder.
    static const QString kDriverName;

    struct Timing
    {
        std::chrono::milliseconds firstPause{500};     // before the first look-up
        std::chrono::milliseconds startPause{2000};    // between the last end attempt and the start
        std::chrono::milliseconds lookupCeiling{30000}; // a look-up never takes longer
        std::chrono::milliseconds terminateWait{5000}; // for a copy to end after SIGTERM
        std::chrono::milliseconds killWait{2000};      // for a copy to end after SIGKILL
        int attempts = 3;
    };

    using Sleep = std::function<void(std::chrono::milliseconds)>;

    DriverWatcher(platform::Processes &processes, Sleep sleep);
    DriverWatcher(platform::Processes &processes, Sleep sleep, Timing timing);

    // Does the whole restart for the main program in folder. Returns the
    // program's exit code, always 0.
    int run(const QString &folder);

private:
    void end(qint64 pid, const QString &path);

    platform::Processes &m_processes;
    Sleep m_sleep;
    Timing m_timing;
};
