#include "bench/transport/shapedlink.h"

#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace Bench {

namespace {

constexpr const char *kPrefix = "zb310a-bench-";

// Names the signal handler removes; plain arrays, set before it is installed.
char g_namespaces[2][64];

bool run(const QStringList &command, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// fork/exec/waitpid only: safe inside a signal handler.
void deleteNamespaceNow(const char *name)
{
    if (!name[0]) {
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("ip", "ip", "netns", "del", name, static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void onSignal(int signal)
{
    deleteNamespaceNow(g_namespaces[0]);
    deleteNamespaceNow(g_namespaces[1]);
    _exit(128 + signal);
}

// Namespaces of earlier runs whose process is gone (killed outright).
void removeStale()
{
    QString list;
    if (!run({"ip", "netns", "list"}, &list)) {
        return;
    }
    for (const QString &line : list.split('\n')) {
        const QString name = line.section(' ', 0, 0);
        if (!name.startsWith(QLatin1String(kPrefix))) {
            continue;
        }
        const qint64 pid = name.mid(static_cast<int>(strlen(kPrefix))).section('-', 0, 0).toLongLong();
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0) {
            run({"ip", "netns", "del", name});
        }
    }
}

} // namespace

ShapedLink::~ShapedLink()
{
    destroy();
}

bool ShapedLink::create(const QString &rate, QString *error)
{
    if (geteuid() != 0) {
        *error = QStringLiteral("needs root (network namespaces)");
        return false;
    }
    removeStale();
    const QString base = QStringLiteral("%1%2-%3").arg(QLatin1String(kPrefix)).arg(getpid()).arg(QRandomGenerator::global()->bounded(1000000));
    senderNamespace_ = base + "-a";
    receiverNamespace_ = base + "-b";
    qstrncpy(g_namespaces[0], senderNamespace_.toLatin1().constData(), sizeof(g_namespaces[0]));
    qstrncpy(g_namespaces[1], receiverNamespace_.toLatin1().constData(), sizeof(g_namespaces[1]));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    created_ = true;

    const QString a = senderNamespace_;
    const QString b = receiverNamespace_;
    const QList<QStringList> steps = {
        {"ip", "netns", "add", a},
        {"ip", "netns", "add", b},
        // Made directly inside the namespaces: no name in this machine's own.
        {"ip", "link", "add", "zb0", "netns", a, "type", "veth", "peer", "name", "zb1", "netns", b},
        {"ip", "-n", a, "addr", "add", "10.213.0.1/24", "dev", "zb0"},
        {"ip", "-n", b, "addr", "add", "10.213.0.2/24", "dev", "zb1"},
        {"ip", "-n", a, "link", "set", "lo", "up"},
        {"ip", "-n", b, "link", "set", "lo", "up"},
        {"ip", "-n", a, "link", "set", "zb0", "up"},
        {"ip", "-n", b, "link", "set", "zb1", "up"},
        // Both directions shaped; a bucket of 512 KB holds the veth's large
        // (GSO) segments.
        {"tc", "-n", a, "qdisc", "add", "dev", "zb0", "root", "tbf", "rate", rate, "burst", "512kb", "latency", "50ms"},
        {"tc", "-n", b, "qdisc", "add", "dev", "zb1", "root", "tbf", "rate", rate, "burst", "512kb", "latency", "50ms"},
    };
    for (const auto &step : steps) {
        QString output;
        if (!run(step, &output)) {
            *error = QStringLiteral("'%1' failed: %2").arg(step.join(' '), output);
            destroy();
            return false;
        }
    }
    return true;
}

void ShapedLink::destroy()
{
    if (!created_) {
        return;
    }
    created_ = false;
    run({"ip", "netns", "del", senderNamespace_});
    run({"ip", "netns", "del", receiverNamespace_});
    g_namespaces[0][0] = 0;
    g_namespaces[1][0] = 0;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

QStringList ShapedLink::inSender(const QStringList &command) const
{
    return QStringList{"ip", "netns", "exec", senderNamespace_} + command;
}

QStringList ShapedLink::inReceiver(const QStringList &command) const
{
    return QStringList{"ip", "netns", "exec", receiverNamespace_} + command;
}

} // namespace Bench
