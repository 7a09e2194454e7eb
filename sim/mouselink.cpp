#include "sim/mouselink.h"

#include "sim/devicesimulator.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include "sim/simlog.h"

namespace sim {

namespace {

// Reads complete lines; a line over the limit ends the connection.
template<typename Handler>
void readLines(QLocalSocket *s, Handler handle)
{
    while (s->canReadLine()) {
        const QByteArray line = s->readLine(MouseLink::kMaxLine + 1).trimmed();
        handle(line);
    }
    if (s->bytesAvailable() > MouseLink::kMaxLine)
        s->abort();
}

} // namespace

MouseLink::MouseLink(DeviceSimulator *sim, QObject *parent) : QObject(parent), m_sim(sim) {}

MouseLink::~MouseLink()
{
    m_sim->setMouseRole(DeviceSimulator::MouseRole::None);
}

bool MouseLink::host(const QString &name)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return false;
    m_sim->setMouseRole(DeviceSimulator::MouseRole::Host);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            m_remotes << s;
            connect(s, &QLocalSocket::disconnected, this, [this, s] {
                m_remotes.removeAll(s);
                s->deleteLater();
            });
            connect(s, &QLocalSocket::readyRead, this, [this, s] { readLines(s, [this](const QByteArray &l) { hostLine(l); }); });
            s->write("state " + m_sim->mouseState().toLatin1() + '\n');
        }
    });
    connect(m_sim, &DeviceSimulator::mouseStateChanged, this,
            [this] { broadcast("state " + m_sim->mouseState().toLatin1()); });
    connect(m_sim, &DeviceSimulator::mouseReport, this, [this](quint32 rf, int collection, const QByteArray &report) {
        broadcast("report " + QByteArray::number(rf, 16) + ' ' + QByteArray::number(collection) + ' ' + report.toHex());
    });
    return true;
}

bool MouseLink::join(const QString &name, int timeoutMs)
{
    m_socket = new QLocalSocket(this);
    m_socket->connectToServer(name);
    if (!m_socket->waitForConnected(timeoutMs))
        return false;
    m_sim->setMouseRole(DeviceSimulator::MouseRole::Remote);
    connect(m_socket, &QLocalSocket::readyRead, this,
            [this] { readLines(m_socket, [this](const QByteArray &l) { remoteLine(l); }); });
    connect(m_sim, &DeviceSimulator::mouseOperation, this, [this](const QString &op) {
        m_socket->write(op.toLatin1() + '\n');
        m_socket->flush();
    });
    return true;
}

void MouseLink::broadcast(const QByteArray &line)
{
    for (QLocalSocket *s : qAsConst(m_remotes)) {
        s->write(line + '\n');
        s->flush();
    }
}

void MouseLink::hostLine(const QByteArray &line)
{
    const QList<QByteArray> w = line.split(' ');
    bool ok1 = false, ok2 = false, ok3 = false;
    if (w.size() == 4 && w[0] == "switch") {
        const int slot = w[1].toInt(&ok1), x = w[2].toInt(&ok2), y = w[3].toInt(&ok3);
        if (ok1 && ok2 && ok3)
            m_sim->switchToSlot(slot, x, y);
    } else if (w.size() == 3 && w[0] == "pair") {
        const int slot = w[1].toInt(&ok1);
        const quint32 rf = w[2].toUInt(&ok2, 16);
        if (ok1 && ok2 && slot >= 0 && slot < 6) {
            m_sim->setSlot(slot, rf);
            m_sim->setCurrentSlot(slot);
        }
    } else if (w.size() == 2 && w[0] == "matrix" && w[1].size() == 12) {
        m_sim->setMatrix(QByteArray::fromHex(w[1]));
    } else if (w.size() == 2 && w[0] == "clear") {
        const int bits = w[1].toInt(&ok1);
        for (int i = 0; ok1 && i < 6; ++i)
            if (bits & (1 << i))
                m_sim->setSlot(i, DeviceSimulator::kEmptySlot);
    } else {
        qCWarning(lcSim) << "mouse link: unknown request" << line.left(64);
    }
}

void MouseLink::remoteLine(const QByteArray &line)
{
    if (line.startsWith("state ")) {
        if (!m_sim->setMouseState(QString::fromLatin1(line.mid(6))))
            qCWarning(lcSim) << "mouse link: bad state" << line.left(128);
        return;
    }
    const QList<QByteArray> w = line.split(' ');
    bool ok1 = false, ok2 = false;
    if (w.size() == 4 && w[0] == "report") {
        const quint32 rf = w[1].toUInt(&ok1, 16);
        const int collection = w[2].toInt(&ok2);
        if (ok1 && ok2 && collection >= 0 && collection < DeviceSimulator::CollectionCount)
            m_sim->deliverToRf(rf, collection, QByteArray::fromHex(w[3]));
    }
}

} // namespace sim
