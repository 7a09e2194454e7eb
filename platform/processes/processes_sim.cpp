#include "platform/processes/processes_sim.h"

namespace platform {

qint64 SimProcesses::add(Process process)
{
    if (process.pid <= 0)
        process.pid = m_nextPid;
    m_nextPid = std::max(m_nextPid, process.pid + 1);
    m_table.insert(process.pid, process);
    return process.pid;
}

bool SimProcesses::isRunning(qint64 pid)
{
    reap();
    return m_table.contains(pid);
}

QList<SimProcesses::Event> SimProcesses::signalsSent() const
{
    QList<Event> result;
    for (const Event &e : m_events)
        if (e.kind == Event::Signalled)
            result << e;
    return result;
}

QList<SimProcesses::Event> SimProcesses::starts() const
{
    QList<Event> result;
    for (const Event &e : m_events)
        if (e.kind == Event::Started)
            result << e;
    return result;
}

void SimProcesses::setStartedBehaviour(OnTerminate onTerminate, OnKill onKill)
{
    m_startedOnTerminate = onTerminate;
    m_startedOnKill = onKill;
}

void SimProcesses::reap()
{
    for (auto it = m_ending.begin(); it != m_ending.end();) {
        if (it.value() <= m_now) {
            m_table.remove(it.key());
            it = m_ending.erase(it);
        } else {
            ++it;
        }
    }
}

bool SimProcesses::matches(qint64 pid, const QString &path)
{
    reap();
    const auto it = m_table.constFind(pid);
    return it != m_table.constEnd() && it->owner == Owner::Us && it->executable == path;
}

Processes::Lookup SimProcesses::findByExecutable(const QString &path, std::chrono::milliseconds ceiling)
{
    if (m_hangingLookups > 0) {
        --m_hangingLookups;
        m_now += ceiling;
        Lookup lookup;
        lookup.complete = false;
        return lookup;
    }
    reap();
    Lookup lookup;
    for (const Process &p : qAsConst(m_table))
        if (matches(p.pid, path))
            lookup.pids << p.pid;
    return lookup;
}

bool SimProcesses::sendSignal(qint64 pid, const QString &path, Signal signal)
{
    if (!matches(pid, path))
        return false;
    Event e;
    e.kind = Event::Signalled;
    e.at = m_now;
    e.pid = pid;
    e.signal = signal;
    m_events << e;
    const Process &p = m_table[pid];
    const bool obeys = signal == Signal::Kill ? p.onKill == OnKill::Exit : p.onTerminate == OnTerminate::Exit;
    if (obeys && !m_ending.contains(pid))
        m_ending.insert(pid, m_now + (signal == Signal::Kill ? std::chrono::milliseconds(0) : p.exitDelay));
    else if (obeys && signal == Signal::Kill)
        m_ending[pid] = std::min(m_ending[pid], m_now);
    return true;
}

bool SimProcesses::waitForExit(qint64 pid, const QString &path, std::chrono::milliseconds timeout)
{
    if (!matches(pid, path))
        return true;
    const auto ending = m_ending.constFind(pid);
    if (ending != m_ending.constEnd() && ending.value() <= m_now + timeout) {
        m_now = ending.value();
        reap();
        return true;
    }
    m_now += timeout;
    return false;
}

std::optional<Processes::Launch> SimProcesses::launchOf(qint64 pid, const QString &path)
{
    if (!matches(pid, path))
        return std::nullopt;
    const Process &p = m_table[pid];
    return Launch{p.arguments, p.environment};
}

bool SimProcesses::startDetached(const QString &program, const QStringList &arguments,
                                 const QString &workingDirectory, const QProcessEnvironment &environment,
                                 qint64 *pid)
{
    if (m_failingStarts > 0) {
        --m_failingStarts;
        return false;
    }
    Process p;
    p.executable = program;
    p.arguments = arguments;
    p.environment = environment;
    p.onTerminate = m_startedOnTerminate;
    p.onKill = m_startedOnKill;
    const qint64 started = add(p);
    Event e;
    e.kind = Event::Started;
    e.at = m_now;
    e.pid = started;
    e.program = program;
    e.arguments = arguments;
    e.workingDirectory = workingDirectory;
    e.environment = environment;
    m_events << e;
    if (pid)
        *pid = started;
    return true;
}

} // namespace platform
