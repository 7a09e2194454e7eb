#include "app/shell/qtsingleapplication.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include "app/shell/shelllog.h"

// Message on the socket: a quint32 big-endian byte count, then the UTF-8 text.
// The receiver answers one byte (kAck) once the message has been taken.
namespace {
constexpr char kAck = 'k';
// A message is an identifier or a short command; anything longer is refused.
constexpr quint32 kMaxMessageBytes = 64 * 1024;

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

QString QtSingleApplication::lockFilePath(const QString &id)
{
    return runtimeFolder() + QStringLiteral("/%1-%2.lock").arg(id).arg(::getuid());
}

QString QtSingleApplication::serverName(const QString &id)
{
    return runtimeFolder() + QStringLiteral("/%1-%2.socket").arg(id).arg(::getuid());
}

QtSingleApplication::QtSingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_id(id)
    , m_lock(std::make_unique<QLockFile>(lockFilePath(id)))
{
    // A lock is stale only when the process that holds it is gone, however
    // long the first copy has been running.
    m_lock->setStaleLockTime(0);
    m_isPrimary = m_lock->tryLock(100);
    if (!m_isPrimary)
        return;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The socket of a crashed copy is still on disk; we hold the lock, so it is ours to remove.
    QLocalServer::removeServer(serverName(id));
    if (!m_server->listen(serverName(id)))
        qCWarning(lcShell).noquote() << "[QtSingleApplication] cannot listen on" << serverName(id) << ":"
                                     << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &QtSingleApplication::receiveConnection);
}

QtSingleApplication::~QtSingleApplication()
{
    if (m_server)
        m_server->close();
}

bool QtSingleApplication::isRunning() const
{
    return !m_isPrimary;
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    if (m_isPrimary)
        return false;
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The first copy may still be starting up: retry until the deadline.
    for (;;) {
        socket.connectToServer(serverName(m_id));
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    const QByteArray text = message.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(text.size());
    frame += text;
    socket.write(frame);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return socket.read(1) == QByteArray(1, kAck);
}

void QtSingleApplication::receiveConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() < 4)
                return;
            quint32 size = 0;
            QDataStream(socket->peek(4)) >> size;
            if (size > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 4 + qint64(size))
                return;
            socket->read(4);
            const QString message = QString::fromUtf8(socket->read(size));
            socket->write(&kAck, 1);
            socket->flush();
            emit messageReceived(message);
        });
    }
}
