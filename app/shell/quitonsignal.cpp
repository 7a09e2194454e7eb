#include "app/shell/quitonsignal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/shell/shelllog.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the notifier. Plain ints: a handler may
// touch nothing else.
int g_pipe[2] = {-1, -1};

extern "C" void writeSignalNumber(int signo)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a wake-up; nothing more is needed.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void setHandler(int signo, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signo, &action, nullptr);
}

const char *signalName(int signo)
{
    switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qCWarning(lcShell) << "signal handling is already set up";
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcShell).noquote() << "no signal pipe:" << std::strerror(errno)
                                     << "- SIGTERM ends the program without its teardown";
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onSignal);
    for (int signo : kSignals)
        setHandler(signo, writeSignalNumber);
}

QuitOnSignal::~QuitOnSignal()
{
    if (!m_notifier)
        return;
    for (int signo : kSignals)
        setHandler(signo, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitOnSignal::onSignal()
{
    unsigned char signo = 0;
    unsigned char more = 0;
    if (::read(g_pipe[0], &signo, 1) != 1)
        return;
    while (::read(g_pipe[0], &more, 1) == 1) {
    }
    // From now on a further signal has its default effect: a teardown that
    // hangs can still be ended.
    for (int s : kSignals)
        setHandler(s, SIG_DFL);
    m_notifier->setEnabled(false);
    qCInfo(lcShell).noquote() << "[Info]" << signalName(signo) << "received, quitting";
    QCoreApplication::quit();
}
