#include "tests/x11/testxserver.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xlib.h>

namespace {

void endProcess(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

} // namespace

TestXServer::TestXServer() : TestXServer(Options()) {}

TestXServer::TestXServer(const Options &options) : m_options(options) {}

TestXServer::~TestXServer()
{
    stop();
}

bool TestXServer::start(QString *error)
{
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                QStringLiteral("-screen"), QStringLiteral("0"), m_options.screen,
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                m_options.randr ? QStringLiteral("+extension") : QStringLiteral("-extension"),
                                QStringLiteral("RANDR")};
    m_server->start(QStringLiteral("Xvfb"), arguments);
    if (!m_server->waitForStarted(5000)) {
        *error = QStringLiteral("cannot start Xvfb: %1").arg(m_server->errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray number;
    while (!number.contains('\n') && timer.elapsed() < 10000) {
        if (!m_server->waitForReadyRead(500) && m_server->state() == QProcess::NotRunning)
            break;
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        *error = QStringLiteral("Xvfb did not report its display: %1")
                     .arg(QString::fromLocal8Bit(m_server->readAllStandardError().right(500)));
        stop();
        return false;
    }
    m_display = ':' + number.trimmed();

    if (m_options.windowManager) {
        m_windowManager = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        m_windowManager->setProcessEnvironment(env);
        m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager->setStandardOutputFile(QProcess::nullDevice());
        m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_windowManager->waitForStarted(5000) || !waitForWindowManager(10000)) {
            *error = QStringLiteral("openbox did not take over the display");
            stop();
            return false;
        }
    }
    return true;
}

bool TestXServer::waitForWindowManager(int timeoutMs)
{
    Display *dpy = XOpenDisplay(m_display.constData());
    if (!dpy)
        return false;
    const Atom selection = XInternAtom(dpy, "WM_S0", False);
    const Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    QElapsedTimer timer;
    timer.start();
    bool ready = false;
    while (!ready && timer.elapsed() < timeoutMs) {
        if (XGetSelectionOwner(dpy, selection) != None) {
            Atom type;
            int format;
            unsigned long count = 0, after;
            unsigned char *data = nullptr;
            XGetWindowProperty(dpy, DefaultRootWindow(dpy), supported, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data);
            ready = data && count > 0;
            if (data)
                XFree(data);
        }
        if (!ready)
            QThread::msleep(50);
    }
    XCloseDisplay(dpy);
    return ready;
}

void TestXServer::stop()
{
    endProcess(m_windowManager.get());
    m_windowManager.reset();
    endProcess(m_server.get());
    m_server.reset();
}

void TestXServer::exportDisplay() const
{
    qputenv("DISPLAY", m_display);
}
