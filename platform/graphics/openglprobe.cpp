#include "platform/graphics/openglprobe.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// A renderer name is one line of text; longer answers are cut.
constexpr int kMaxAnswerBytes = 512;
// A driver that hangs while making a context ends the child.
constexpr unsigned kChildLifetimeSeconds = 10;

struct ProbeState
{
    bool started = false;
    bool decided = false;
    pid_t pid = -1;
    int readEnd = -1;
    OpenGLProbe::Result result;
};

ProbeState &state()
{
    static ProbeState probe;
    return probe;
}

void silentMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The child: answers "renderer:<name>" or "none" and ends without running
// the parent's exit handlers or destructors.
[[noreturn]] void runChild(int writeEnd, int argc, char **argv)
{
    alarm(kChildLifetimeSeconds);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // a driver that crashes leaves no core file
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    qInstallMessageHandler(silentMessages);

    QByteArray answer = "none";
    {
        QGuiApplication app(argc, argv);
        QOpenGLContext context;
        if (context.create()) {
            QOffscreenSurface surface;
            surface.setFormat(context.format());
            surface.create();
            if (context.makeCurrent(&surface)) {
                const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
                answer = QByteArray("renderer:") + QByteArray(name ? name : "");
                context.doneCurrent();
            }
        }
    }
    answer.truncate(kMaxAnswerBytes);
    const char *data = answer.constData();
    qsizetype left = answer.size();
    while (left > 0) {
        const ssize_t written = write(writeEnd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    _exit(0);
}

qint64 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends and collects the child; it is ours, so its pid is still its own.
void endChild(ProbeState &probe)
{
    if (probe.pid <= 0)
        return;
    if (waitpid(probe.pid, nullptr, WNOHANG) == 0) {
        kill(probe.pid, SIGKILL);
        while (waitpid(probe.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    probe.pid = -1;
}

} // namespace

bool OpenGLProbe::start(int argc, char **argv)
{
    ProbeState &probe = state();
    if (probe.started || QCoreApplication::instance())
        return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        close(ends[0]);
        runChild(ends[1], argc, argv);
    }
    close(ends[1]);
    probe.started = true;
    probe.pid = pid;
    probe.readEnd = ends[0];
    return true;
}

OpenGLProbe::Result OpenGLProbe::result(std::chrono::milliseconds timeout)
{
    ProbeState &probe = state();
    if (!probe.started || probe.decided)
        return probe.result;
    probe.decided = true;

    QByteArray answer;
    bool ended = false; // the child closed its end: the answer is whole
    const qint64 deadline = nowMs() + timeout.count();
    while (!ended && answer.size() <= kMaxAnswerBytes) {
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            break;
        pollfd wait{probe.readEnd, POLLIN, 0};
        const int ready = poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(probe.readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            answer.append(buffer, int(got));
    }
    close(probe.readEnd);
    probe.readEnd = -1;
    endChild(probe);

    if (!ended)
        probe.result.status = Result::NoAnswer;
    else if (answer.startsWith("renderer:")) {
        probe.result.status = Result::Renderer;
        probe.result.renderer = QString::fromUtf8(answer.mid(9)).trimmed();
    } else
        probe.result.status = Result::NoOpenGL;
    return probe.result;
}

} // namespace platform
