#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace sim {

class DeviceSimulator;

// Text commands that script a DeviceSimulator, one per line, numbers in
// decimal or with 0x in hexadecimal. The reply is "ok", a result, or a line
// starting with "error:". Example session:
//   add-receiver 0x11223344      -> receiver 1
//   slot 1 0x11223344            -> ok
//   switch 1 200 300             -> ok   (receiver 1 sends report 9 with x 200, y 300)
//   click 8                      -> ok   (mouse report, button 4 down, then up)
//   fail-reads 1 3               -> ok
// "help" lists every command.
class SimScript
{
public:
    static QString run(DeviceSimulator &sim, const QString &line);
    static QString help();
};

// Serves SimScript over a local socket (only the current user may connect).
// Protocol: the client sends command lines; every reply is its text lines
// followed by one empty line.
class SimControlServer : public QObject
{
    Q_OBJECT
public:
    // A line longer than this closes the connection: commands are short.
    static constexpr int kMaxLine = 4096;

    SimControlServer(DeviceSimulator *sim, QObject *parent = nullptr);
    bool listen(const QString &name);
    // Commands of the program that embeds the simulator: asked first; true
    // when it took the line, with its reply.
    using Extension = std::function<bool(const QString &line, QString *reply)>;
    void setExtension(Extension extension) { m_extension = std::move(extension); }
    QString fullServerName() const;

private:
    DeviceSimulator *m_sim;
    QLocalServer *m_server;
    Extension m_extension;
};

// Sends one command line to a SimControlServer and returns the reply (without
// the closing empty line); an "error:" text when no simulator answers in
// timeoutMs.
QString sendSimCommand(const QString &serverName, const QString &line, int timeoutMs = 10000);

} // namespace sim
