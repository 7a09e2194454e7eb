#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

typedef struct _XDisplay Display;

namespace platform::x11 {

// One Xlib connection of a platform backend: its own, never the toolkit's,
// opened on first use and used under its lock (backends are called from the
// main thread and from capture workers).
//
// X errors raised by this connection's requests are recorded here instead of
// reaching the process-wide handler (whose default ends the program): a
// window that vanishes between two queries is an ordinary event on a desktop.
class Connection
{
public:
    // displayName: empty for $DISPLAY.
    explicit Connection(QByteArray displayName = QByteArray());
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QMutex &mutex() { return m_mutex; }

    // With mutex() held. The open display, or nullptr when none can be
    // opened (then unavailableReason() says why); a failed open is retried
    // at most once a second.
    Display *display();
    QString unavailableReason() const { return m_reason; }

    // With mutex() held: waits until the server has handled every request
    // sent so far and returns the first X error code they raised (0: none),
    // clearing it.
    int sync();
    // The first X error code recorded since the last sync()/takeError(), without a round trip.
    int takeError();

private:
    QMutex m_mutex;
    QByteArray m_name;
    Display *m_display = nullptr;
    QString m_reason;
    qint64 m_lastAttemptMs = -1;
};

} // namespace platform::x11
