#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// A virtual X server for one test program: Xvfb on a display number it
// picks itself (-displayfd), optionally with the openbox window manager.
// Never a real display.
class TestXServer
{
public:
    struct Options
    {
        bool windowManager = false; // openbox, for EWMH
        bool randr = true;          // without it the server has no gamma ramps
        QString screen = QStringLiteral("1920x1080x24");
    };

    TestXServer();
    explicit TestXServer(const Options &options);
    ~TestXServer();

    // Starts the server (and the window manager) within a few seconds.
    bool start(QString *error);
    void stop();
    // ":N"
    QByteArray display() const { return m_display; }
    // Makes it this process's DISPLAY (the platform backends open it on first use).
    void exportDisplay() const;

private:
    bool waitForWindowManager(int timeoutMs);

    Options m_options;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QByteArray m_display;
};
