#include "app/shell/qtsingleapplication.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include "app/shell/shelllog.h"

// Message on the socket: a quint32 big-endian byte count, then the UTF-8 text.
// The receiver answers one byte (kAck) for every message it has taken, in
// order; a sender may put several messages on one connection.
namespace {
constexpr char kAck = 'k';
constexpr int kFrameHeaderBytes = 4;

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
    if (quint32(text.size()) > kMaxMessageBytes)
        return false;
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

bool QtSingleApplication::withinBudget(QElapsedTimer &window, int &count, int perSecond)
{
    if (!window.isValid() || window.elapsed() >= 1000) {
        window.start();
        count = 0;
    }
    return ++count <= perSecond;
}

QString QtSingleApplication::loggable(const QString &message, int maxChars)
{
    QString out;
    out.reserve(qMin(message.size(), maxChars) + 16);
    int i = 0;
    for (; i < message.size() && out.size() < maxChars; ++i) {
        const QChar c = message.at(i);
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '\n': out += QLatin1String("\\n"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        switch (c.category()) {
        case QChar::Other_Control:       // C0, DEL, C1
        case QChar::Other_Format:        // bidirectional overrides and the like
        case QChar::Separator_Line:      // U+2028
        case QChar::Separator_Paragraph: // U+2029
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        default:
            if (c.isHighSurrogate() && i + 1 < message.size() && message.at(i + 1).isLowSurrogate()) {
                out += c;
                out += message.at(++i);
            } else if (c.isSurrogate()) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    if (i < message.size())
        out += QStringLiteral("...(%1 more characters)").arg(message.size() - i);
    return out;
}

void QtSingleApplication::receiveConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_connections >= kMaxConnections) {
            if (withinBudget(m_warningWindow, m_warningsInWindow, kMaxMessagesPerSecond))
                qWarning() << "[QtSingleApplication] too many connections; one refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes wait in the kernel until a frame's worth can be taken.
        socket->setReadBufferSize(kFrameHeaderBytes + kMaxMessageBytes);
        // A sender writes its frames at once and waits for the answers; one
        // that keeps the connection open for longer is let go.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readFrames(socket); });
        // Frames may already be waiting.
        if (socket->bytesAvailable() > 0)
            readFrames(socket);
    }
}

void QtSingleApplication::readFrames(QLocalSocket *socket)
{
    QPointer<QLocalSocket> guard(socket);
    while (guard && socket->bytesAvailable() >= kFrameHeaderBytes) {
        quint32 size = 0;
        QDataStream(socket->peek(kFrameHeaderBytes)) >> size;
        if (size > kMaxMessageBytes) {
            if (withinBudget(m_warningWindow, m_warningsInWindow, kMaxMessagesPerSecond))
                qWarning() << "[QtSingleApplication] refused a message of" << size << "bytes";
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < kFrameHeaderBytes + qint64(size))
            return;
        socket->read(kFrameHeaderBytes);
        const QString message = QString::fromUtf8(socket->read(size));
        socket->write(&kAck, 1);
        socket->flush();
        deliver(message);
    }
}

void QtSingleApplication::deliver(const QString &message)
{
    if (!withinBudget(m_messageWindow, m_messagesInWindow, kMaxMessagesPerSecond)) {
        if (m_messagesInWindow == kMaxMessagesPerSecond + 1
            && withinBudget(m_warningWindow, m_warningsInWindow, kMaxMessagesPerSecond))
            qWarning() << "[QtSingleApplication] too many messages; the rest of this second's are dropped";
        return;
    }
    emit messageReceived(loggable(message));
}
