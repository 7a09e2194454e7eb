#pragma once

#include "platform/processes/processes.h"

#include <QMap>

namespace platform {

// A simulated process table with a clock of its own, for tests of code that
// ends and starts programs. Nothing real is signalled or started.
//
// Time passes only when the code under test waits: waitForExit() for a
// process that stays advances the clock by the whole timeout, a look-up set to
// hang by the whole ceiling, and the test's own pauses through advance().
class SimProcesses final : public Processes
{
public:
    enum class Owner { Us, OtherUser };
    // What a process does when it gets a signal.
    enum class OnTerminate { Exit, Ignore };
    enum class OnKill { Exit, Survive }; // Survive: a process stuck in the kernel

    struct Process
    {
        qint64 pid = 0;
        QString executable;     // the file it runs
        QStringList arguments;  // without the program itself
        QProcessEnvironment environment;
        Owner owner = Owner::Us;
        OnTerminate onTerminate = OnTerminate::Exit;
        OnKill onKill = OnKill::Exit;
        // Milliseconds it takes to end after a signal it obeys.
        std::chrono::milliseconds exitDelay{0};
    };

    struct Event
    {
        enum Kind { Signalled, Started };
        Kind kind = Signalled;
        std::chrono::milliseconds at{0};
        qint64 pid = 0;
        Signal signal = Signal::Terminate;             // Signalled
        QString program;                               // Started
        QStringList arguments;                         // Started
        QString workingDirectory;                      // Started
        QProcessEnvironment environment;               // Started
    };

    // Adds a running process; returns its pid (given or the next free one).
    qint64 add(Process process);
    // Whether pid runs at the simulated time now().
    bool isRunning(qint64 pid);
    const QList<Event> &events() const { return m_events; }
    QList<Event> signalsSent() const;
    QList<Event> starts() const;

    std::chrono::milliseconds now() const { return m_now; }
    void advance(std::chrono::milliseconds duration) { m_now += duration; }

    // The next n look-ups take their whole ceiling and find nothing.
    void hangLookups(int n) { m_hangingLookups = n; }
    // The next n starts fail.
    void failStarts(int n) { m_failingStarts = n; }
    // What a started program does (its table entry is made from this).
    void setStartedBehaviour(OnTerminate onTerminate, OnKill onKill);

    Lookup findByExecutable(const QString &path, std::chrono::milliseconds ceiling) override;
    bool sendSignal(qint64 pid, const QString &path, Signal signal) override;
    bool waitForExit(qint64 pid, const QString &path, std::chrono::milliseconds timeout) override;
    std::optional<Launch> launchOf(qint64 pid, const QString &path) override;
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       const QProcessEnvironment &environment, qint64 *pid) override;

private:
    bool matches(qint64 pid, const QString &path);
    // Removes the processes that have ended by now().
    void reap();

    QMap<qint64, Process> m_table;
    // Pids that obeyed a signal, with the time at which they are gone.
    QMap<qint64, std::chrono::milliseconds> m_ending;
    QList<Event> m_events;
    std::chrono::milliseconds m_now{0};
    qint64 m_nextPid = 1000;
    int m_hangingLookups = 0;
    int m_failingStarts = 0;
    OnTerminate m_startedOnTerminate = OnTerminate::Exit;
    OnKill m_startedOnKill = OnKill::Exit;
};

} // namespace platform
