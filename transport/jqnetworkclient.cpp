#include "transport/jqnetworkclient.h"

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkconnectpool.h"
#include "transport/jqnetworkdetail_p.h"
#include "transport/jqnetworkpackage.h"
#include "transport/threadpool/jqnetworkthreadpool.h"
#include "transport/transportlog.h"

namespace {
// Shared by every client of the process while any of them is alive.
QWeakPointer<JQNetworkThreadPool> g_clientProcessorThreadPool;
QWeakPointer<JQNetworkThreadPool> g_clientConnectThreadPool;

// randomFlags a client hands out; servers use 1000000000 to 1999999999, so a
// package tells by its randomFlag which side started the transfer.
constexpr qint32 kClientRandomFlagMin = 1;
constexpr qint32 kClientRandomFlagMax = 999999999;

// Used when both the given wait and connectToHostWaitTime are -1: a wait for a
// connection that is refused would otherwise never end.
constexpr int kFallbackConnectWaitTime = 15000;
}

JQNetworkClient::JQNetworkClient(const JQNetworkClientSettingsSharedPointer &clientSettings,
                                 const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                                 const JQNetworkConnectSettingsSharedPointer &connectSettings)
    : clientSettings_(clientSettings)
    , connectPoolSettings_(connectPoolSettings)
    , connectSettings_(connectSettings)
    , connectPools_(new JQNetworkDetail::ConnectPools)
{
}

JQNetworkClient::~JQNetworkClient()
{
    if (begun_) {
        JQNetworkDetail::destroyConnectPools(connectThreadPool_, connectPools_);
    }
    // Wake every waiter; they find no connection and fail.
    QMutexLocker locker(&mutex_);
    for (const auto &waiter : waitConnectSucceed_) {
        waiter->semaphore.release(waiter->count);
    }
}

JQNetworkClientSharedPointer JQNetworkClient::createClient(bool fileTransferEnabled)
{
    JQNetworkClientSettingsSharedPointer clientSettings(new JQNetworkClientSettings);
    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings(new JQNetworkConnectPoolSettings);
    const auto connectSettings = JQNetworkDetail::newConnectSettings(fileTransferEnabled);
    return JQNetworkClientSharedPointer(new JQNetworkClient(clientSettings, connectPoolSettings, connectSettings));
}

bool JQNetworkClient::begin()
{
    if (begun_) {
        return true;
    }
    nodeMarkSummary_ = JQNetworkNodeMark::calculateNodeMarkSummary(this, clientSettings_->dutyMark);

    processorThreadPool_ = JQNetworkDetail::takeThreadPool(g_clientProcessorThreadPool, clientSettings_->processorThreadCount);
    connectThreadPool_ = JQNetworkDetail::takeThreadPool(g_clientConnectThreadPool, clientSettings_->connectThreadCount);

    JQNetworkDetail::takeOwnSettingsCopies(connectPoolSettings_, connectSettings_, kClientRandomFlagMin, kClientRandomFlagMax);

    JQNetworkDetail::bindConnectPoolCallbacks(connectPoolSettings_, clientSettings_, processorThreadPool_, "JQNetworkClient",
                                              [this](const QString &hostName, quint16 port) { releaseWaiters(hostName, port); });
    // A client has no processors: received packages go to its callback.
    connectPoolSettings_->packageReceivedCallback = [clientSettings = clientSettings_, processorPool = processorThreadPool_](
                                                        const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool,
                                                        const JQNetworkPackageSharedPointer &package) {
        if (!clientSettings->packageReceivedCallback) {
            return;
        }
        const auto where = pool ? pool->getHostAndPortByConnect(connect) : QPair<QString, quint16>();
        if (where.first.isEmpty() || !where.second) {
            qCDebug(lcTransport) << "JQNetworkClient::onPackageReceived: error";
            return;
        }
        const auto keep = pool->sharedConnect(connect.data());
        processorPool->run([clientSettings, keep, connect, package]() {
            Q_UNUSED(keep);
            clientSettings->packageReceivedCallback(connect, package);
        });
    };

    JQNetworkDetail::createConnectPools(connectThreadPool_, connectPools_, connectPoolSettings_, connectSettings_);
    begun_ = true;
    return true;
}

void JQNetworkClient::createConnect(const QString &hostName, quint16 port)
{
    if (!begun_) {
        qCDebug(lcTransport) << "JQNetworkClient::createConnect: this client need to begin:" << this;
        return;
    }
    for (const auto &pool : connectPools_->all()) {
        if (pool && pool->containsConnectOrConnecting(hostName, port)) {
            return;
        }
    }
    const auto pools = connectPools_;
    connectThreadPool_->run([pools, hostName, port]() {
        const auto pool = pools->current();
        if (pool) {
            pool->createConnect(hostName, port);
        }
    });
}

bool JQNetworkClient::waitForCreateConnect(const QString &hostName, quint16 port, int waitTime)
{
    if (!begun_) {
        qCDebug(lcTransport) << "JQNetworkClient::waitForCreateConnect: this client need to begin:" << this;
        return false;
    }
    if (containsConnect(hostName, port)) {
        return true;
    }

    const QString key = JQNetworkConnectPool::makeKey(hostName, port);
    QSharedPointer<JQNetworkDetail::Waiter> waiter;
    {
        QMutexLocker locker(&mutex_);
        waiter = waitConnectSucceed_.value(key);
        if (!waiter) {
            waiter.reset(new JQNetworkDetail::Waiter);
            waitConnectSucceed_[key] = waiter;
        }
        ++waiter->count;
    }

    createConnect(hostName, port);
    // The connection may have succeeded before the waiter was registered.
    if (containsConnect(hostName, port)) {
        waiter->semaphore.release(1);
    }

    if (waitTime < 0) {
        waitTime = connectSettings_->connectToHostWaitTime;
    }
    if (waitTime < 0) {
        waitTime = kFallbackConnectWaitTime;
    }
    const bool acquired = waiter->semaphore.tryAcquire(1, waitTime);

    {
        QMutexLocker locker(&mutex_);
        if (--waiter->count == 0 && waitConnectSucceed_.value(key) == waiter) {
            waitConnectSucceed_.remove(key);
        }
    }
    return acquired && containsConnect(hostName, port);
}

void JQNetworkClient::releaseWaiters(const QString &hostName, quint16 port)
{
    QMutexLocker locker(&mutex_);
    const auto waiter = waitConnectSucceed_.value(JQNetworkConnectPool::makeKey(hostName, port));
    if (waiter) {
        waiter->semaphore.release(qMax(1, waiter->count));
    }
}

JQNetworkConnectSharedPointer JQNetworkClient::findConnect(const QString &hostName, quint16 port)
{
    for (const auto &pool : connectPools_->all()) {
        if (!pool) {
            continue;
        }
        const auto connect = pool->sharedConnectByHostAndPort(hostName, port);
        if (connect) {
            return connect;
        }
    }
    return {};
}

JQNetworkConnectSharedPointer JQNetworkClient::getSharedConnect(const QString &hostName, quint16 port)
{
    auto connect = findConnect(hostName, port);
    if (connect || !clientSettings_->autoCreateConnect) {
        return connect;
    }
    if (!waitForCreateConnect(hostName, port, clientSettings_->autoCreateConnectWaitTime)) {
        return {};
    }
    return findConnect(hostName, port);
}

JQNetworkConnectPointer JQNetworkClient::getConnect(const QString &hostName, quint16 port)
{
    if (!begun_) {
        qCDebug(lcTransport) << "JQNetworkClient::getConnect: this client need to begin:" << this;
        return {};
    }
    return getSharedConnect(hostName, port).data();
}

bool JQNetworkClient::containsConnect(const QString &hostName, quint16 port)
{
    if (!begun_) {
        qCDebug(lcTransport) << "JQNetworkClient::containsConnect: this client need to begin:" << this;
        return false;
    }
    return !findConnect(hostName, port).isNull();
}

qint32 JQNetworkClient::sendPayloadData(const QString &hostName, quint16 port,
                                        const QString &targetActionFlag,
                                        const QByteArray &payloadData,
                                        const QVariantMap &appendData,
                                        const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                        const JQNetworkConnectPointerFunction &failCallback)
{
    if (!begun_) {
        qCDebug(lcTransport) << "JQNetworkClient::sendPayloadData: this client need to begin:" << this;
        return 0;
    }
    const auto connect = getSharedConnect(hostName, port);
    if (!connect) {
        return 0;
    }
    return connect->sendPayloadData(targetActionFlag, payloadData, appendData, succeedCallback, failCallback);
}

qint32 JQNetworkClient::sendFileData(const QString &hostName, quint16 port,
                                     const QString &targetActionFlag,
                                     const QFileInfo &fileInfo,
                                     const QVariantMap &appendData,
                                     const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                     const JQNetworkConnectPointerFunction &failCallback)
{
    if (!begun_) {
        qCDebug(lcTransport) << "JQNetworkClient::sendFileData: this client need to begin:" << this;
        return 0;
    }
    const auto connect = getSharedConnect(hostName, port);
    if (!connect) {
        return 0;
    }
    return connect->sendFileData(targetActionFlag, fileInfo, appendData, succeedCallback, failCallback);
}
