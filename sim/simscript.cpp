#include "sim/simscript.h"

#include "sim/devicesimulator.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

namespace sim {

namespace {

bool number(const QString &text, qint64 *out)
{
    bool ok = false;
    const qint64 v = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                  : text.toLongLong(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

QString SimScript::help()
{
    return QStringLiteral(
        "status                      receivers, mouse and Bluetooth devices\n"
        "add-receiver RF [PID]       add and plug a receiver; prints its index\n"
        "plug R | unplug R           plug or unplug receiver R\n"
        "slot S RF|empty             set the RF address of mouse slot S\n"
        "matrix HEX                  set the six device-matrix bytes (12 hex digits)\n"
        "battery N                   set the battery level\n"
        "switch S [X Y]              move the mouse to slot S (interrupt report 9)\n"
        "buttons BITS                mouse report with these buttons down (1 left, 2 right, 4 middle, 8, 16)\n"
        "click BITS                  buttons down, then up\n"
        "move DX DY | wheel N | hwheel N\n"
        "media USAGE                 consumer key press and release\n"
        "media-press USAGE | media-release | system KEY\n"
        "fail-writes R N | fail-reads R N   the next N command writes/reads of receiver R fail\n"
        "zero-answers R N            the next N data polls of receiver R answer zeros\n"
        "pair-after R N|never        pairing succeeds at poll N\n"
        "status-byte R N             answer of the status request\n"
        "requests R                  command reports receiver R received, in hex\n"
        "system-reports R            mouse reports the system got from receiver R since the last call\n"
        "bt-add mouse|keyboard|combo VID PID le|classic   add a Bluetooth device\n"
        "bt-present D 0|1            Bluetooth device D comes or goes");
}

QString SimScript::run(DeviceSimulator &sim, const QString &line)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return QStringLiteral("error: empty command");
    const QString cmd = w[0];
    QVector<qint64> n;
    for (int i = 1; i < w.size(); ++i) {
        qint64 v = 0;
        if (number(w[i], &v))
            n.append(v);
    }
    auto need = [&](int count) { return n.size() >= count; };
    auto receiverOk = [&](qint64 r) { return r >= 0 && r < sim.receiverCount(); };
    const QString ok = QStringLiteral("ok");
    const QString bad = QStringLiteral("error: bad arguments for ") + cmd;

    if (cmd == QLatin1String("help"))
        return help();
    if (cmd == QLatin1String("status"))
        return sim.describe();
    if (cmd == QLatin1String("add-receiver") && need(1))
        return QStringLiteral("receiver %1").arg(sim.addReceiver(quint32(n[0]), need(2) ? quint16(n[1]) : DeviceSimulator::kProductId));
    if ((cmd == QLatin1String("plug") || cmd == QLatin1String("unplug")) && need(1) && receiverOk(n[0])) {
        cmd == QLatin1String("plug") ? sim.plug(int(n[0])) : sim.unplug(int(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("slot") && w.size() == 3 && need(1) && n[0] >= 0 && n[0] < 6) {
        if (w[2] == QLatin1String("empty"))
            sim.setSlot(int(n[0]), DeviceSimulator::kEmptySlot);
        else if (need(2))
            sim.setSlot(int(n[0]), quint32(n[1]));
        else
            return bad;
        return ok;
    }
    if (cmd == QLatin1String("matrix") && w.size() == 2 && w[1].size() == 12) {
        sim.setMatrix(QByteArray::fromHex(w[1].toLatin1()));
        return ok;
    }
    if (cmd == QLatin1String("battery") && need(1)) {
        sim.setBattery(int(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("switch") && need(1)) {
        sim.switchToSlot(int(n[0]), need(3) ? int(n[1]) : 0, need(3) ? int(n[2]) : 0);
        return ok;
    }
    if (cmd == QLatin1String("buttons") && need(1)) {
        sim.setButtons(quint8(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("click") && need(1)) {
        sim.setButtons(quint8(n[0]));
        sim.setButtons(0);
        return ok;
    }
    if (cmd == QLatin1String("move") && need(2)) {
        sim.move(int(n[0]), int(n[1]));
        return ok;
    }
    if (cmd == QLatin1String("wheel") && need(1)) {
        sim.wheel(int(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("hwheel") && need(1)) {
        sim.hwheel(int(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("media") && need(1)) {
        sim.consumerKey(quint16(n[0]));
        sim.consumerKey(0);
        return ok;
    }
    if (cmd == QLatin1String("media-press") && need(1)) {
        sim.consumerKey(quint16(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("media-release")) {
        sim.consumerKey(0);
        return ok;
    }
    if (cmd == QLatin1String("system") && need(1)) {
        sim.systemKey(quint8(n[0]));
        return ok;
    }
    if (cmd == QLatin1String("fail-writes") && need(2) && receiverOk(n[0])) {
        sim.failNextWrites(int(n[0]), int(n[1]));
        return ok;
    }
    if (cmd == QLatin1String("fail-reads") && need(2) && receiverOk(n[0])) {
        sim.failNextReads(int(n[0]), int(n[1]));
        return ok;
    }
    if (cmd == QLatin1String("zero-answers") && need(2) && receiverOk(n[0])) {
        sim.zeroNextAnswers(int(n[0]), int(n[1]));
        return ok;
    }
    if (cmd == QLatin1String("pair-after") && w.size() == 3 && need(1) && receiverOk(n[0])) {
        if (w[2] == QLatin1String("never"))
            sim.setPairAfterPolls(int(n[0]), -1);
        else if (need(2))
            sim.setPairAfterPolls(int(n[0]), int(n[1]));
        else
            return bad;
        return ok;
    }
    if (cmd == QLatin1String("status-byte") && need(2) && receiverOk(n[0])) {
        sim.setStatusByte(int(n[0]), quint8(n[1]));
        return ok;
    }
    if (cmd == QLatin1String("requests") && need(1) && receiverOk(n[0])) {
        QStringList lines;
        for (const QByteArray &r : sim.requests(int(n[0])))
            lines << QString::fromLatin1(r.toHex(' '));
        return lines.isEmpty() ? QStringLiteral("(none)") : lines.join(QLatin1Char('\n'));
    }
    if (cmd == QLatin1String("system-reports") && need(1) && receiverOk(n[0])) {
        QStringList lines;
        for (const QByteArray &r : sim.takeSystemMouseReports(int(n[0])))
            lines << QString::fromLatin1(r.toHex());
        return lines.isEmpty() ? QStringLiteral("(none)") : lines.join(QLatin1Char('\n'));
    }
    if (cmd == QLatin1String("bt-add") && w.size() == 5 && need(2)) {
        DeviceSimulator::BluetoothKind kind;
        if (w[1] == QLatin1String("mouse"))
            kind = DeviceSimulator::BluetoothKind::Mouse;
        else if (w[1] == QLatin1String("keyboard"))
            kind = DeviceSimulator::BluetoothKind::Keyboard;
        else if (w[1] == QLatin1String("combo"))
            kind = DeviceSimulator::BluetoothKind::MouseAndKeyboard;
        else
            return bad;
        const int d = sim.addBluetoothDevice(kind, quint16(n[0]), quint16(n[1]), w[4] == QLatin1String("le"));
        return QStringLiteral("bluetooth %1").arg(d);
    }
    if (cmd == QLatin1String("bt-present") && need(2)) {
        sim.setBluetoothPresent(int(n[0]), n[1] != 0);
        return ok;
    }
    static const QStringList known = QStringLiteral(
        "add-receiver plug unplug slot matrix battery switch buttons click move wheel hwheel media media-press "
        "system fail-writes fail-reads zero-answers pair-after status-byte requests system-reports bt-add bt-present")
                                         .split(QLatin1Char(' '));
    return known.contains(cmd) ? bad : QStringLiteral("error: unknown command ") + cmd;
}

SimControlServer::SimControlServer(DeviceSimulator *sim, QObject *parent)
    : QObject(parent), m_sim(sim), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, s, [this, s] {
                while (s->canReadLine()) {
                    const QString line = QString::fromUtf8(s->readLine(kMaxLine + 1)).trimmed();
                    QString reply;
                    if (!m_extension || !m_extension(line, &reply))
                        reply = SimScript::run(*m_sim, line);
                    s->write(reply.toUtf8() + "\n\n");
                }
                if (s->bytesAvailable() > kMaxLine)
                    s->abort();
            });
        }
    });
}

bool SimControlServer::listen(const QString &name)
{
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

QString SimControlServer::fullServerName() const
{
    return m_server->fullServerName();
}

QString sendSimCommand(const QString &serverName, const QString &line, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(serverName);
    if (!s.waitForConnected(timeoutMs))
        return QStringLiteral("error: no simulator at ") + serverName;
    s.write(line.toUtf8() + '\n');
    s.flush();
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (!reply.endsWith("\n\n")) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !s.waitForReadyRead(left))
            return QStringLiteral("error: no reply from ") + serverName;
        reply += s.readAll();
    }
    return QString::fromUtf8(reply.left(reply.size() - 2));
}

} // namespace sim
