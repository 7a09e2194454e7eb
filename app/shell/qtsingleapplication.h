#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QLocalServer>
#include <memory>

class QLocalSocket;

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

    // Sends message to the running copy; false when none answered in time or
    // when the message is longer than kMaxMessageBytes.
    bool sendMessage(const QString &message, int timeout = 5000);

    QString id() const { return m_id; }

    // Where the lock file and the socket of an identifier live.
    static QString lockFilePath(const QString &id);
    static QString serverName(const QString &id);

    // A message is an identifier or a short command; a longer frame closes
    // the connection.
    static constexpr quint32 kMaxMessageBytes = 1024;
    // Messages passed on per second; more are acknowledged but dropped, so a
    // flood neither fills the log nor keeps raising the window.
    static constexpr int kMaxMessagesPerSecond = 5;
    // Connections served at once, and how long one may take to send its frames.
    static constexpr int kMaxConnections = 8;
    static constexpr int kConnectionTimeoutMs = 5000;

    // The text as it may go into a log line: control, format and line
    // separator characters (and the backslash) written as escapes, cut to
    // about maxChars characters with the length of what was left out.
    static QString loggable(const QString &message, int maxChars = 200);

signals:
    // message comes from another process: it is passed through loggable().
    void messageReceived(const QString &message);

private:
    void receiveConnection();
    void readFrames(QLocalSocket *socket);
    void deliver(const QString &message);
    // Counts one event against a budget of perSecond in the current second.
    static bool withinBudget(QElapsedTimer &window, int &count, int perSecond);

    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_isPrimary = false;
    int m_connections = 0;
    QElapsedTimer m_messageWindow;
    int m_messagesInWindow = 0;
    QElapsedTimer m_warningWindow;
    int m_warningsInWindow = 0;
};
