#pragma once

#include <QApplication>
#include <QLockFile>
#include <QLocalServer>
#include <memory>

// One running copy per user and identifier. The first process holds a lock
// file and listens on a local socket (both in the user's runtime folder);
// a later process with the same identifier finds the lock taken and can hand
// a message to the first. A lock left by a crashed process is taken over.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString &id, int &argc, char **argv);
    ~QtSingleApplication() override;

    // True when another process of this user already runs with this identifier.
    bool isRunning() const;

    // Sends message to the running copy; false when none answered in time.
    bool sendMessage(const QString &message, int timeout = 5000);

    QString id() const { return m_id; }

    // Where the lock file and the socket of an identifier live.
    static QString lockFilePath(const QString &id);
    static QString serverName(const QString &id);

signals:
    void messageReceived(const QString &message);

private:
    void receiveConnection();

    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_isPrimary = false;
};
