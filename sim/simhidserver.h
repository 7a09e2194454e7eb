#pragma once

#include "platform/hid/hid.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// Serves a HID backend (a simulator's) to other processes over the socket
// of simhidwire.h. Each connection is served by a thread of its own, since
// a handle's read() blocks until a report comes.
class SimHidServer
{
public:
    // The backend must outlive the server.
    explicit SimHidServer(platform::HidBackend *backend);
    ~SimHidServer();

    // Listens on hidwire::socketPath(name). A socket left by a simulator that
    // is gone is replaced; a live one, or anything that is not a socket, is
    // not. False with *error set otherwise.
    bool listen(const QString &name, QString *error);
    QString path() const { return m_path; }

private:
    struct Connection;
    void acceptLoop();
    void serve(const std::shared_ptr<Connection> &connection);
    void onDeviceChanged(bool arrived, const QString &path);

    platform::HidBackend *m_backend;
    QString m_path;
    int m_listenFd = -1;
    int m_wakeFd = -1; // eventfd that ends the accept loop
    std::thread m_acceptThread;
    std::mutex m_lock;
    std::vector<std::shared_ptr<Connection>> m_connections;
    bool m_monitoring = false; // the backend reports changes
    QMetaObject::Connection m_changes;
};

} // namespace sim
