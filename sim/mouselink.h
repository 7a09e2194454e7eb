#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace sim {

class DeviceSimulator;

// Shares one simulated mouse between the simulators of several processes
// (several computers, each with its own receivers) over a local socket.
//
// Protocol: text lines, at most kMaxLine bytes each.
//   host -> remote  "state <DeviceSimulator::mouseState()>"   after every change
//                   "report <rf> <collection> <hex bytes>"    a report for the receiver with that RF address
//   remote -> host  "switch <slot> <x> <y>"                   a receiver's switch command
//                   "pair <slot> <rf>"                        pairing stored rf in slot and moved the mouse there
//                   "matrix <12 hex digits>"                  device matrix written
//                   "clear <bits>"                            slots cleared
// RF addresses are hexadecimal, other numbers decimal. Example: after
// "switch 1 100 200" from a remote, the host moves the mouse and every process
// gets "report 55667788 4 0964...00" for the interrupt collection of receiver 55667788.
class MouseLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxLine = 4096; // far above the longest line (a 33-byte report)

    explicit MouseLink(DeviceSimulator *sim, QObject *parent = nullptr);
    ~MouseLink() override;

    // Host: this simulator's mouse is served under `name` (current user only).
    bool host(const QString &name);
    // Remote: this simulator uses the mouse served under `name`.
    bool join(const QString &name, int timeoutMs = 3000);

private:
    void hostLine(const QByteArray &line);
    void remoteLine(const QByteArray &line);
    void broadcast(const QByteArray &line);

    DeviceSimulator *m_sim;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_socket = nullptr;
    QList<QLocalSocket *> m_remotes;
};

} // namespace sim
