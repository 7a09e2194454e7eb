#include "transport/jqnetworkconnectpool.h"

#include "transport/jqnetworkdetail_p.h"
#include "transport/transportlog.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

JQNetworkConnectPool::JQNetworkConnectPool(const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                                           const JQNetworkConnectSettingsSharedPointer &connectSettings)
    : connectPoolSettings_(connectPoolSettings)
    // Each pool gets its own copy whose callbacks point at this pool; the
    // caller's record is the template.
    , connectSettings_(new JQNetworkConnectSettings(*connectSettings))
{
    connectSettings_->connectToHostErrorCallback = [this](const JQNetworkConnectPointer &c) { onConnectToHostError(c); };
    connectSettings_->connectToHostTimeoutCallback = [this](const JQNetworkConnectPointer &c) { onConnectToHostTimeout(c); };
    connectSettings_->connectToHostSucceedCallback = [this](const JQNetworkConnectPointer &c) { onConnectToHostSucceed(c); };
    connectSettings_->remoteHostClosedCallback = [this](const JQNetworkConnectPointer &c) { onRemoteHostClosed(c); };
    connectSettings_->readyToDeleteCallback = [this](const JQNetworkConnectPointer &c) { onReadyToDelete(c); };
    connectSettings_->packageSendingCallback = [this](const JQNetworkConnectPointer &c, qint32 f, qint64 i, qint64 s, qint64 t) {
        onPackageSending(c, f, i, s, t);
    };
    connectSettings_->packageReceivingCallback = [this](const JQNetworkConnectPointer &c, qint32 f, qint64 i, qint64 s, qint64 t) {
        onPackageReceiving(c, f, i, s, t);
    };
    // Only when someone wants it: a file fragment's bytes are copied for it
    // (otherwise they go to the file straight from the receive buffer).
    connectSettings_->packageReceivingCallback2 = nullptr;
    if (connectPoolSettings_->packageReceivingCallback2) {
        connectSettings_->packageReceivingCallback2 = [this](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &p,
                                                             qint32 f, qint64 i, qint64 s, qint64 t) {
            onPackageReceiving2(c, p, f, i, s, t);
        };
    }
    connectSettings_->packageReceivedCallback = [this](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &p) {
        onPackageReceived(c, p);
    };
    connectSettings_->waitReplyPackageSucceedCallback = [this](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &p,
                                                               const JQNetworkConnectPointerAndPackageSharedPointerFunction &f) {
        onWaitReplySucceedPackage(c, p, f);
    };
    connectSettings_->waitReplyPackageFailCallback = [this](const JQNetworkConnectPointer &c, const JQNetworkConnectPointerFunction &f) {
        onWaitReplyPackageFail(c, f);
    };
}

JQNetworkConnectPool::~JQNetworkConnectPool()
{
    // Runs in the pool's thread: end every connection here, so no callback
    // reaches this pool afterwards.
    QList<JQNetworkConnectSharedPointer> connects;
    {
        QMutexLocker locker(&mutex_);
        connects = connectForConnecting_.values() + connectForConnected_.values();
    }
    // Closing reports through the handlers below; they stay silent now.
    destroying_ = true;
    for (const auto &connect : connects) {
        connect->close();
    }
    QMutexLocker locker(&mutex_);
    connectForConnecting_.clear();
    connectForConnected_.clear();
    bimapForConnect_.clear();
    requestedKeys_.clear();
    connectingDescriptors_.clear();
}

QString JQNetworkConnectPool::makeKey(const QString &hostName, quint16 port)
{
    return QStringLiteral("%1:%2").arg(hostName).arg(port);
}

QPair<QString, quint16> JQNetworkConnectPool::splitKey(const QString &key)
{
    const int colon = key.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return {QString(), 0};
    }
    bool ok = false;
    const quint16 port = key.mid(colon + 1).toUShort(&ok);
    return {key.left(colon), ok ? port : quint16(0)};
}

JQNetworkConnect::RunOnConnectThreadCallback JQNetworkConnectPool::runOnThisThread()
{
    QPointer<JQNetworkConnectPool> self(this);
    return [self](const std::function<void()> &callback) {
        if (self) {
            QMetaObject::invokeMethod(self.data(), callback, Qt::QueuedConnection);
        }
    };
}

JQNetworkConnect::OnConnectCreatedCallback JQNetworkConnectPool::onConnectCreated(const QString &key, qintptr socketDescriptor,
                                                                                  const std::shared_ptr<void> &ticket)
{
    return [this, key, socketDescriptor, ticket](const JQNetworkConnectSharedPointer &connect) {
        if (ticket) {
            connect->holdUntilDeleted(ticket);
        }
        QMutexLocker locker(&mutex_);
        connectForConnecting_[connect.data()] = connect;
        if (!key.isEmpty()) {
            requestedKeys_[connect.data()] = key;
        }
        if (socketDescriptor >= 0) {
            connectingDescriptors_[socketDescriptor] = connect.data();
        }
    };
}

void JQNetworkConnectPool::createConnect(const QString &hostName, quint16 port)
{
    if (QThread::currentThread() != thread()) {
        runOnThisThread()([this, hostName, port]() { createConnect(hostName, port); });
        return;
    }
    const QString key = makeKey(hostName, port);
    {
        QMutexLocker locker(&mutex_);
        if (connectForConnected_.contains(key)) {
            return;
        }
        for (const auto &requested : requestedKeys_) {
            if (requested == key) {
                return;
            }
        }
    }
    JQNetworkConnect::createConnect(onConnectCreated(key, -1), runOnThisThread(), connectSettings_, hostName, port);
}

void JQNetworkConnectPool::createConnect(qintptr socketDescriptor, const std::shared_ptr<void> &ticket)
{
    if (QThread::currentThread() != thread()) {
        runOnThisThread()([this, socketDescriptor, ticket]() { createConnect(socketDescriptor, ticket); });
        return;
    }
    {
        QMutexLocker locker(&mutex_);
        if (connectingDescriptors_.contains(socketDescriptor)) {
            return;
        }
    }
    JQNetworkConnect::createConnect(onConnectCreated(QString(), socketDescriptor, ticket), runOnThisThread(), connectSettings_, socketDescriptor);
}

JQNetworkConnectPointer JQNetworkConnectPool::getConnectByHostAndPort(const QString &hostName, quint16 port)
{
    return sharedConnectByHostAndPort(hostName, port).data();
}

JQNetworkConnectSharedPointer JQNetworkConnectPool::sharedConnectByHostAndPort(const QString &hostName, quint16 port)
{
    QMutexLocker locker(&mutex_);
    return connectForConnected_.value(makeKey(hostName, port));
}

bool JQNetworkConnectPool::containsConnect(const QString &hostName, quint16 port)
{
    QMutexLocker locker(&mutex_);
    return connectForConnected_.contains(makeKey(hostName, port));
}

bool JQNetworkConnectPool::containsConnectOrConnecting(const QString &hostName, quint16 port)
{
    const QString key = makeKey(hostName, port);
    QMutexLocker locker(&mutex_);
    if (connectForConnected_.contains(key)) {
        return true;
    }
    for (const auto &requested : requestedKeys_) {
        if (requested == key) {
            return true;
        }
    }
    return false;
}

QPair<QString, quint16> JQNetworkConnectPool::getHostAndPortByConnect(const JQNetworkConnectPointer &connect)
{
    QMutexLocker locker(&mutex_);
    const QString key = bimapForConnect_.value(connect.data());
    if (key.isEmpty()) {
        return {QString(), 0};
    }
    return splitKey(key);
}

JQNetworkConnectSharedPointer JQNetworkConnectPool::sharedConnect(JQNetworkConnect *connect)
{
    QMutexLocker locker(&mutex_);
    const QString key = bimapForConnect_.value(connect);
    if (!key.isEmpty()) {
        return connectForConnected_.value(key);
    }
    return connectForConnecting_.value(connect);
}

int JQNetworkConnectPool::connectedCount()
{
    QMutexLocker locker(&mutex_);
    return connectForConnected_.size();
}

void JQNetworkConnectPool::onConnectToHostError(const JQNetworkConnectPointer &connect)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->connectToHostErrorCallback, "onConnectToHostError", "connectPoolSettings_->connectToHostErrorCallback",
                               connect, this);
}

void JQNetworkConnectPool::onConnectToHostTimeout(const JQNetworkConnectPointer &connect)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->connectToHostTimeoutCallback, "onConnectToHostTimeout", "connectPoolSettings_->connectToHostTimeoutCallback",
                               connect, this);
}

void JQNetworkConnectPool::onConnectToHostSucceed(const JQNetworkConnectPointer &connect)
{
    if (destroying_) {
        return;
    }
    {
        QMutexLocker locker(&mutex_);
        const auto shared = connectForConnecting_.take(connect.data());
        if (!shared) {
            qCDebug(lcTransport) << "JQNetworkConnectPool::onConnectToHostSucceed: error: connect not contains";
            return;
        }
        QString key = requestedKeys_.take(connect.data());
        if (key.isEmpty()) {
            // An incoming connection is known by its peer's address.
            const auto socket = connect->tcpSocket();
            QHostAddress address = socket->peerAddress();
            bool isV4 = false;
            const quint32 v4 = address.toIPv4Address(&isV4);
            if (isV4) {
                address = QHostAddress(v4);
            }
            key = makeKey(address.toString(), socket->peerPort());
        }
        for (auto it = connectingDescriptors_.begin(); it != connectingDescriptors_.end();) {
            it = (it.value() == connect.data()) ? connectingDescriptors_.erase(it) : std::next(it);
        }
        // A second connection under the same key replaces the first in the
        // look-up; the first keeps working until it ends.
        connectForConnected_[key] = shared;
        bimapForConnect_[connect.data()] = key;
    }

    JQNetworkDetail::callIfSet(connectPoolSettings_->connectToHostSucceedCallback, "onConnectToHostSucceed", "connectPoolSettings_->connectToHostSucceedCallback",
                               connect, this);
}

void JQNetworkConnectPool::onRemoteHostClosed(const JQNetworkConnectPointer &connect)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->remoteHostClosedCallback, "onRemoteHostClosed", "connectPoolSettings_->remoteHostClosedCallback",
                               connect, this);
}

void JQNetworkConnectPool::onReadyToDelete(const JQNetworkConnectPointer &connect)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->readyToDeleteCallback, "onReadyToDelete",
                               "connectPoolSettings_->readyToDeleteCallback", connect, this);

    JQNetworkConnectSharedPointer released;
    {
        QMutexLocker locker(&mutex_);
        JQNetworkConnect *raw = connect.data();
        released = connectForConnecting_.take(raw);
        const QString key = bimapForConnect_.take(raw);
        if (!key.isEmpty() && connectForConnected_.value(key).data() == raw) {
            released = connectForConnected_.take(key);
        }
        requestedKeys_.remove(raw);
        for (auto it = connectingDescriptors_.begin(); it != connectingDescriptors_.end();) {
            it = (it.value() == raw) ? connectingDescriptors_.erase(it) : std::next(it);
        }
        if (!released && key.isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkConnectPool::onReadyToDelete: error: connect not contains";
        }
    }
    // Dropping the last reference deletes the connection later, through its
    // thread's event loop.
    released.clear();
}

void JQNetworkConnectPool::onPackageSending(const JQNetworkConnectPointer &connect, qint32 randomFlag,
                                            qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->packageSendingCallback, "onPackageSending", "connectPoolSettings_->packageSendingCallback",
                               connect, this, randomFlag, payloadCurrentIndex, payloadCurrentSize, payloadTotalSize);
}

void JQNetworkConnectPool::onPackageReceiving(const JQNetworkConnectPointer &connect, qint32 randomFlag,
                                              qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->packageReceivingCallback, "onPackageReceiving", "connectPoolSettings_->packageReceivingCallback",
                               connect, this, randomFlag, payloadCurrentIndex, payloadCurrentSize, payloadTotalSize);
}

void JQNetworkConnectPool::onPackageReceiving2(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package,
                                               qint32 randomFlag, qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->packageReceivingCallback2, "onPackageReceiving2", "connectPoolSettings_->packageReceivingCallback2",
                               connect, this, package, randomFlag, payloadCurrentIndex, payloadCurrentSize, payloadTotalSize);
}

void JQNetworkConnectPool::onPackageReceived(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->packageReceivedCallback, "onPackageReceived", "connectPoolSettings_->packageReceivedCallback",
                               connect, this, package);
}

void JQNetworkConnectPool::onWaitReplySucceedPackage(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package,
                                                     const JQNetworkConnectPointerAndPackageSharedPointerFunction &callback)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->waitReplyPackageSucceedCallback, "onWaitReplySucceedPackage", "connectPoolSettings_->waitReplyPackageSucceedCallback",
                               connect, this, package, callback);
}

void JQNetworkConnectPool::onWaitReplyPackageFail(const JQNetworkConnectPointer &connect, const JQNetworkConnectPointerFunction &callback)
{
    if (destroying_) {
        return;
    }
    JQNetworkDetail::callIfSet(connectPoolSettings_->waitReplyPackageFailCallback, "onWaitReplyPackageFail", "connectPoolSettings_->waitReplyPackageFailCallback",
                               connect, this, callback);
}
