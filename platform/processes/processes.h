#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

// This user's processes, as the driver watcher needs them: found by the
// file they run, ended by signals, and a program started detached.
//
// A process counts only when it belongs to this user (real and effective
// user) and its executable is the given file (also when that file was
// replaced or deleted since it started); a process that merely carries the
// name in its command line, another user's process and this process itself
// never do. Every call that acts on a process checks that again, so a process
// ID reused in between is never touched.
class Processes
{
public:
    virtual ~Processes() = default;

    struct Lookup
    {
        QList<qint64> pids;   // ascending
        bool complete = true; // false: the look-up ran out of time; pids holds what was found until then
    };

    // This user's processes running the executable file at path. Returns
    // after at most ceiling, however slow the system answers.
    virtual Lookup findByExecutable(const QString &path, std::chrono::milliseconds ceiling) = 0;

    enum class Signal { Terminate, Kill };

    // Sends signal to pid when it is still this user's process running the
    // file at path; false when it is not (any more), or the signal was refused.
    virtual bool sendSignal(qint64 pid, const QString &path, Signal signal) = 0;

    // Waits at most timeout until pid no longer runs the file at path (ended,
    // or ended and not yet collected by its parent). True when it has gone.
    virtual bool waitForExit(qint64 pid, const QString &path, std::chrono::milliseconds timeout) = 0;

    // How pid was started: its arguments (without the program itself) and
    // its environment, when it is this user's process running the file at
    // path and both could be read whole.
    struct Launch
    {
        QStringList arguments;
        QProcessEnvironment environment;
    };
    virtual std::optional<Launch> launchOf(qint64 pid, const QString &path) = 0;

    // Starts program detached (it outlives this process), in
    // workingDirectory, with exactly environment. Sets *pid; false when it
    // cannot be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory, const QProcessEnvironment &environment,
                               qint64 *pid) = 0;
};

// The backend in use is platform::processes() (platform/services.h); the
// simulated backend is in processes_sim.h.

// Linux: the process table under procRoot (normally /proc), pidfd signals.
std::unique_ptr<Processes> createLinuxProcesses(const QString &procRoot = QStringLiteral("/proc"));

} // namespace platform
