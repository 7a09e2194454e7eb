#include "clipboard/koleclipboardmsgserver.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "clipboard/clipboardlog.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

namespace {

// A refused sender is logged at most this often.
constexpr qint64 kRefusalLogIntervalMs = 60000;
// Senders remembered for that; a flood of addresses only restarts the count.
constexpr int kMaxRememberedRefusals = 1024;
// A message is its item plus a JSON envelope; what exceeds the item limit by
// more than this is refused before it is looked at.
constexpr qint64 kEnvelopeBytes = 64 * 1024;
// A message from a sender that is not allowed is refused with a reply; one
// larger than this is cut off while it arrives.
constexpr qint64 kMaxRefusedMessageBytes = 64 * 1024;

// The sender of the message the current thread is handling (set around the
// processor's dispatch; the slots run inside it on the same thread).
thread_local const QString *t_sender = nullptr;

QString normalisedAddress(const QString &address)
{
    QHostAddress host(address);
    if (host.isNull()) {
        return address;
    }
    bool isV4 = false;
    const quint32 v4 = host.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : host.toString();
}

void refuse(QVariantMap &send, const QString &message)
{
    send[QStringLiteral("succeed")] = false;
    send[QStringLiteral("message")] = message;
}

// A value of the expected JSON type, or the neutral value: a number where
// text is expected does not become text.
QString stringValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

int intValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.userType() != QMetaType::Double && value.userType() != QMetaType::Int && value.userType() != QMetaType::LongLong) {
        return 0;
    }
    const double number = value.toDouble();
    return (number >= 0 && number <= 65535 && number == double(int(number))) ? int(number) : 0;
}

void succeed(QVariantMap &send)
{
    send[QStringLiteral("succeed")] = true;
    send[QStringLiteral("message")] = QString();
}

} // namespace

KOLEClipboardMsgServer::KOLEClipboardMsgServer(const KOLEClipboardSettings &settings)
    : settings_(settings)
{
    qRegisterMetaType<KClipboardFiles>("KClipboardFiles");
    if (!settings_.remoteHost.isEmpty()) {
        allowedSenders_.insert(normalisedAddress(settings_.remoteHost));
    }
}

KOLEClipboardMsgServer::~KOLEClipboardMsgServer()
{
    server_.clear();
}

bool KOLEClipboardMsgServer::begin()
{
    if (server_) {
        return server_->serverPort() != 0;
    }
    // No message carries a file, so the message port takes none: a peer
    // cannot write into this computer's folders through it.
    server_ = JQNetworkServer::createServer(settings_.localMsgPort, QHostAddress(settings_.localHost), false);
    const auto settings = server_->serverSettings();
    // The transport calls these from its own threads; they reach this object
    // only while it lives.
    const QPointer<KOLEClipboardMsgServer> self(this);
    settings->connectToHostSucceedCallback = [self](const JQNetworkConnectPointer &connect, const QString &host, quint16) {
        if (self) {
            self->rememberSender(connect, host);
        }
    };
    settings->readyToDeleteCallback = [self](const JQNetworkConnectPointer &connect, const QString &, quint16) {
        if (self) {
            self->forgetSender(connect);
        }
    };
    // Cut off, while it arrives, a message that could only be refused.
    settings->packageReceivingCallback = [self](const JQNetworkConnectPointer &connect, const QString &host, quint16,
                                                qint32, qint64 index, qint64, qint64 total) {
        if (index != 0 || !connect || !self) {
            return;
        }
        self->rememberSender(connect, host);
        const bool allowed = self->isAllowed(normalisedAddress(host));
        const qint64 limit = allowed ? self->settings_.maxItemBytes + kEnvelopeBytes : kMaxRefusedMessageBytes;
        if (total > limit) {
            qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error] message of" << total << "bytes from" << host
                                             << "is over the limit of" << limit << "bytes: connection closed";
            connect->close();
        }
    };
    settings->packageReceivedCallback = [self](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        if (self) {
            self->onPackage(connect, package);
        }
    };

    const bool listening = server_->begin();
    qCDebug(lcClipboard).noquote() << "[MsgServer]" << (listening ? "MyServer: begin succeed" : "MyServer: begin fail");
    return listening;
}

quint16 KOLEClipboardMsgServer::listenPort() const
{
    return server_ ? server_->serverPort() : 0;
}

void KOLEClipboardMsgServer::setAllowedSenders(const QStringList &addresses)
{
    QSet<QString> allowed;
    for (const QString &address : addresses) {
        if (!address.isEmpty()) {
            allowed.insert(normalisedAddress(address));
        }
    }
    QMutexLocker locker(&mutex_);
    allowedSenders_ = allowed;
}

QStringList KOLEClipboardMsgServer::allowedSenders() const
{
    QMutexLocker locker(&mutex_);
    QStringList list = allowedSenders_.values();
    list.sort();
    return list;
}

void KOLEClipboardMsgServer::setOfferedFiles(const KClipboardFiles &files)
{
    offeredFiles_.set(files);
}

QByteArray KOLEClipboardMsgServer::receivedImageData(const QImage &image) const
{
    QMutexLocker locker(&mutex_);
    return (!image.isNull() && image.cacheKey() == receivedImageKey_) ? receivedImagePng_ : QByteArray();
}

bool KOLEClipboardMsgServer::isAllowed(const QString &address) const
{
    QMutexLocker locker(&mutex_);
    return !address.isEmpty() && allowedSenders_.contains(address);
}

void KOLEClipboardMsgServer::rememberSender(const JQNetworkConnectPointer &connect, const QString &host)
{
    if (!connect || host.isEmpty()) {
        return;
    }
    QMutexLocker locker(&mutex_);
    senders_.insert(connect.data(), normalisedAddress(host));
}

void KOLEClipboardMsgServer::forgetSender(const JQNetworkConnectPointer &connect)
{
    QMutexLocker locker(&mutex_);
    senders_.remove(connect.data());
}

void KOLEClipboardMsgServer::onPackage(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package)
{
    if (!connect || !package) {
        return;
    }
    QString sender;
    {
        QMutexLocker locker(&mutex_);
        sender = senders_.value(connect.data());
    }
    // The payload is in memory already; one that is too large is not parsed.
    if (package->payloadData().size() > settings_.maxItemBytes + kEnvelopeBytes) {
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error]" << package->targetActionFlag() << "of"
                                         << package->payloadData().size() << "bytes from" << sender << "refused: too large";
        const QByteArray reply = QJsonDocument(QJsonObject{{"succeed", false}, {"message", "too large"}}).toJson(QJsonDocument::Compact);
        connect->replyPayloadData(package->randomFlag(), reply, QVariantMap());
        return;
    }
    t_sender = &sender;
    onPackageReceived(connect, package);
    t_sender = nullptr;
}

bool KOLEClipboardMsgServer::admit(const char *action, QVariantMap &send)
{
    const QString sender = t_sender ? *t_sender : QString();
    if (isAllowed(sender)) {
        return true;
    }
    refuse(send, QStringLiteral("not allowed"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool log = false;
    {
        QMutexLocker locker(&mutex_);
        const auto last = lastRefusalLog_.constFind(sender);
        if (last == lastRefusalLog_.constEnd() || now - last.value() >= kRefusalLogIntervalMs) {
            if (lastRefusalLog_.size() >= kMaxRememberedRefusals) {
                lastRefusalLog_.clear();
            }
            lastRefusalLog_.insert(sender, now);
            log = true;
        }
    }
    if (log) {
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error]" << action << "from" << (sender.isEmpty() ? QStringLiteral("an unknown address") : sender)
                                         << "refused: not a computer that shares this mouse (logged once a minute)";
    }
    return false;
}

void KOLEClipboardMsgServer::SetClipboardToText(const QVariantMap &received, QVariantMap &send)
{
    if (!admit("SetClipboardToText", send)) {
        return;
    }
    const QString text = stringValue(received, QStringLiteral("text"));
    if (text.isEmpty()) {
        refuse(send, QStringLiteral("text.isEmpty"));
        return;
    }
    if (qint64(text.size()) * 3 > settings_.maxItemBytes && text.toUtf8().size() > settings_.maxItemBytes) {
        refuse(send, QStringLiteral("text.tooLarge"));
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error] text over" << settings_.maxItemBytes << "bytes refused";
        return;
    }
    emit sigSetClipboardToText(text);
    succeed(send);
}

void KOLEClipboardMsgServer::SetClipboardToImage(const QByteArray &received, QVariantMap &send)
{
    if (!admit("SetClipboardToImage", send)) {
        return;
    }
    if (received.isEmpty()) {
        refuse(send, QStringLiteral("received.isEmpty"));
        return;
    }
    if (received.size() > settings_.maxItemBytes) {
        refuse(send, QStringLiteral("image.tooLarge"));
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error] image of" << received.size() << "bytes refused: over"
                                         << settings_.maxItemBytes << "bytes";
        return;
    }
    QBuffer buffer;
    buffer.setData(received);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The decoded pixels are bounded too: a small file can declare a huge image.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > settings_.maxItemBytes) {
        refuse(send, QStringLiteral("image.notDecoded"));
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error] image dropped: no readable size, or its pixels exceed"
                                         << settings_.maxItemBytes << "bytes" << size;
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        refuse(send, QStringLiteral("image.notDecoded"));
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error] image dropped: it does not decode:" << reader.errorString();
        return;
    }
    {
        QMutexLocker locker(&mutex_);
        receivedImageKey_ = image.cacheKey();
        receivedImagePng_ = reader.format() == "png" ? received : QByteArray();
    }
    emit sigSetClipboardToImage(image);
    succeed(send);
}

void KOLEClipboardMsgServer::SetClipboardToFiles(const QVariantMap &received, QVariantMap &send)
{
    if (!admit("SetClipboardToFiles", send)) {
        return;
    }
    const QString fromIP = stringValue(received, QStringLiteral("ip"));
    const int port = intValue(received, QStringLiteral("port"));
    const QVariantMap fileList = received.value(QStringLiteral("filePath")).toMap();
    const QJsonObject object = QJsonDocument::fromJson(QJsonDocument(QJsonObject::fromVariantMap(fileList)).toJson()).object();
    KClipboardFiles files;
    QString error;
    if (!KClipboardFileList::fromJson(object, &files, &error)) {
        refuse(send, QStringLiteral("invalid file list"));
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Error] file list refused:" << error;
        return;
    }
    // The files are asked for from, and taken only from, the computer that
    // sent the list, whatever address the message names.
    const QString owner = t_sender ? *t_sender : QString();
    if (!owner.isEmpty() && normalisedAddress(fromIP) != owner) {
        qCWarning(lcClipboard).noquote() << "[MsgServer]" << "[Info] file list from" << owner << "names" << fromIP.left(64)
                                         << "as its owner: its files are asked for from" << owner;
    }
    emit sigSetClipboardToFiles(files, owner.isEmpty() ? fromIP : owner, port);
    succeed(send);
}

void KOLEClipboardMsgServer::SetDeviceArray(const QByteArray &received, QVariantMap &send)
{
    QVariantMap refusal;
    if (!admit("SetDeviceArray", refusal)) {
        send = refusal;
        return;
    }
    emit sigDeviceArray(received);
}

void KOLEClipboardMsgServer::requireFile(const QVariantMap &received, QVariantMap &send)
{
    if (!admit("requireFile", send)) {
        return;
    }
    const QString ip = stringValue(received, QStringLiteral("ip"));
    const int port = intValue(received, QStringLiteral("port"));
    const QString filePath = stringValue(received, QStringLiteral("filePath"));
    qCDebug(lcClipboard).noquote() << "[MsgServer]" << "[Info] fileInfo:" << ip << filePath;

    // Only a file of the list this side offered, and only to the asker.
    const QString offered = offeredFiles_.resolve(filePath);
    if (offered.isEmpty() || port <= 0 || port > 65535) {
        refuse(send, QStringLiteral("not found file"));
        return;
    }
    // Sent under the name the list gave it: a link among the copied items
    // arrives with its own name (the paste side takes only the name it
    // asked for), with the contents of the offered file it leads to.
    emit sigSendRequireFile(t_sender ? *t_sender : QString(), port, QDir::cleanPath(filePath));
    succeed(send);
}
