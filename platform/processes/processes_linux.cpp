#include "platform/processes/processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// /proc/PID/status is a few KiB; more means something else sits there.
constexpr qint64 kStatusLimit = 64 * 1024;
// Arguments and environment together are bounded by the kernel (a quarter
// of the stack limit, normally 2 MiB); a bigger claim is refused.
constexpr qint64 kLaunchLimit = 8 * 1024 * 1024;

// Reads at most limit bytes of a file; nullopt when it cannot be opened or
// read, or holds more.
std::optional<QByteArray> readBounded(const QByteArray &path, qint64 limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || data.size() + n > limit) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, int(n));
    }
    ::close(fd);
    return data;
}

// The file a program path names, as /proc/PID/exe shows it.
QByteArray resolvedExecutable(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QFile::encodeName(canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical);
}

// Whether the "Uid:" line of a status text names uid as real and effective user.
bool ownedBy(const QByteArray &status, uid_t uid)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 2)
            return false;
        bool realOk = false;
        bool effectiveOk = false;
        const qulonglong real = ids[0].toULongLong(&realOk);
        const qulonglong effective = ids[1].toULongLong(&effectiveOk);
        return realOk && effectiveOk && real == uid && effective == uid;
    }
    return false;
}

class LinuxProcesses final : public Processes
{
public:
    explicit LinuxProcesses(const QString &procRoot) : m_procRoot(QFile::encodeName(procRoot)) {}

    Lookup findByExecutable(const QString &path, std::chrono::milliseconds ceiling) override
    {
        // The scan runs on a thread of its own: a process table entry can
        // block a read for as long as the kernel likes, and the caller's
        // ceiling must hold anyway. A scan that outlives it is left to finish
        // alone; its state is shared, so it never writes to freed memory.
        struct Scan
        {
            std::mutex mutex;
            std::condition_variable done;
            QList<qint64> pids;
            bool finished = false;
        };
        auto scan = std::make_shared<Scan>();
        const QByteArray procRoot = m_procRoot;
        const QByteArray executable = resolvedExecutable(path);
        std::thread([scan, procRoot, executable] {
            DIR *dir = ::opendir(procRoot.constData());
            if (dir) {
                const uid_t uid = ::getuid();
                const qint64 self = ::getpid();
                while (dirent *entry = ::readdir(dir)) {
                    bool numeric = false;
                    const qint64 pid = QByteArray(entry->d_name).toLongLong(&numeric);
                    if (!numeric || pid <= 0 || pid == self)
                        continue;
                    if (runs(procRoot, pid, executable, uid)) {
                        std::lock_guard<std::mutex> lock(scan->mutex);
                        scan->pids.append(pid);
                    }
                }
                ::closedir(dir);
            }
            std::lock_guard<std::mutex> lock(scan->mutex);
            scan->finished = true;
            scan->done.notify_all();
        }).detach();

        std::unique_lock<std::mutex> lock(scan->mutex);
        scan->done.wait_for(lock, ceiling, [&] { return scan->finished; });
        Lookup lookup;
        lookup.pids = scan->pids;
        lookup.complete = scan->finished;
        std::sort(lookup.pids.begin(), lookup.pids.end());
        return lookup;
    }

    bool sendSignal(qint64 pid, const QString &path, Signal signal) override
    {
        const int signo = signal == Signal::Kill ? SIGKILL : SIGTERM;
        // The pidfd pins the process: once it is checked, the signal can only
        // reach that process, never a newcomer that got its number.
        const int fd = pidfdOpen(pid);
        if (fd < 0) {
            if (errno != ENOSYS || !isOurs(pid, path))
                return false;
            return ::kill(pid_t(pid), signo) == 0;
        }
        const bool sent = isOurs(pid, path) && ::syscall(SYS_pidfd_send_signal, fd, signo, nullptr, 0) == 0;
        ::close(fd);
        return sent;
    }

    bool waitForExit(qint64 pid, const QString &path, std::chrono::milliseconds timeout) override
    {
        const int fd = pidfdOpen(pid);
        if (fd < 0) {
            if (errno != ENOSYS)
                return true; // no such process any more
            return pollUntilGone(pid, path, timeout);
        }
        bool gone = !isOurs(pid, path);
        if (!gone) {
            // A pidfd becomes readable when the process ends, collected or not.
            pollfd p{fd, POLLIN, 0};
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                const int r = ::poll(&p, 1, int(std::max<qint64>(0, left.count())));
                if (r < 0 && errno == EINTR)
                    continue;
                gone = r > 0;
                break;
            }
        }
        ::close(fd);
        return gone;
    }

    std::optional<Launch> launchOf(qint64 pid, const QString &path) override
    {
        const int fd = pidfdOpen(pid);
        if (fd < 0)
            return std::nullopt;
        std::optional<Launch> launch;
        const QByteArray dir = m_procRoot + '/' + QByteArray::number(pid);
        if (isOurs(pid, path)) {
            const auto cmdline = readBounded(dir + "/cmdline", kLaunchLimit);
            const auto environ = readBounded(dir + "/environ", kLaunchLimit);
            // Read while the process still lived: otherwise the number may
            // already belong to another process.
            pollfd p{fd, POLLIN, 0};
            if (cmdline && environ && ::poll(&p, 1, 0) == 0) {
                launch = Launch();
                QList<QByteArray> args = cmdline->split('\0');
                if (cmdline->endsWith('\0'))
                    args.removeLast();
                for (int i = 1; i < args.size(); ++i)
                    launch->arguments << QFile::decodeName(args[i]);
                for (const QByteArray &entry : environ->split('\0')) {
                    const int eq = entry.indexOf('=');
                    if (eq > 0)
                        launch->environment.insert(QFile::decodeName(entry.left(eq)),
                                                   QFile::decodeName(entry.mid(eq + 1)));
                }
            }
        }
        ::close(fd);
        return launch;
    }

    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       const QProcessEnvironment &environment, qint64 *pid) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingDirectory);
        process.setProcessEnvironment(environment);
        return process.startDetached(pid);
    }

private:
    static int pidfdOpen(qint64 pid)
    {
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
            errno = ESRCH;
            return -1;
        }
        return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    }

    static bool runs(const QByteArray &procRoot, qint64 pid, const QByteArray &executable, uid_t uid)
    {
        const QByteArray dir = procRoot + '/' + QByteArray::number(pid);
        char link[4096];
        const ssize_t n = ::readlink((dir + "/exe").constData(), link, sizeof link);
        if (n <= 0 || n == ssize_t(sizeof link))
            return false; // another user's process, a kernel thread, or one that has ended
        // A program whose file was replaced (an update) or removed since it
        // started still runs that file.
        const QByteArray target(link, int(n));
        if (target != executable && target != executable + " (deleted)")
            return false;
        const auto status = readBounded(dir + "/status", kStatusLimit);
        return status && ownedBy(*status, uid);
    }

    bool isOurs(qint64 pid, const QString &path) const
    {
        return pid != ::getpid() && runs(m_procRoot, pid, resolvedExecutable(path), ::getuid());
    }

    bool pollUntilGone(qint64 pid, const QString &path, std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (!isOurs(pid, path))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const QByteArray m_procRoot;
};

} // namespace

std::unique_ptr<Processes> createLinuxProcesses(const QString &procRoot)
{
    return std::make_unique<LinuxProcesses>(procRoot);
}

} // namespace platform
