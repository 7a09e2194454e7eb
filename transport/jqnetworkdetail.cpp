#include "transport/jqnetworkdetail_p.h"

#include <QDateTime>
#include <QSet>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "transport/jqnetworkconnect.h"

namespace JQNetworkDetail {

namespace {
QMutex g_threadPoolMutex;

// The peer's address as text (an IPv4 address mapped into IPv6 as IPv4), or
// empty when it cannot be read.
QByteArray peerAddressOf(qintptr socketDescriptor)
{
#ifdef Q_OS_UNIX
    sockaddr_storage address = {};
    socklen_t length = sizeof(address);
    if (::getpeername(static_cast<int>(socketDescriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        return QByteArray();
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&address)->sin_addr, text, sizeof(text));
    } else if (address.ss_family == AF_INET6) {
        const in6_addr &v6 = reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            ::inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof(text));
        } else {
            ::inet_ntop(AF_INET6, &v6, text, sizeof(text));
        }
    }
    return QByteArray(text);
#else
    Q_UNUSED(socketDescriptor);
    return QByteArray();
#endif
}
} // namespace

Admission::Admission(int maxTotal, int maxPerAddress)
    : maxTotal_(maxTotal)
    , maxPerAddress_(maxPerAddress)
{
}

std::shared_ptr<void> Admission::admit(qintptr socketDescriptor)
{
    const QByteArray address = peerAddressOf(socketDescriptor);
    QMutexLocker locker(&mutex_);
    int &fromAddress = perAddress_[address];
    if ((maxTotal_ >= 0 && total_ >= maxTotal_) || (maxPerAddress_ >= 0 && fromAddress >= maxPerAddress_)) {
        if (fromAddress == 0) {
            perAddress_.remove(address);
        }
        ++refusedSinceLog_;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - lastRefusalLog_ >= 1000) {
            qCDebug(lcTransport).nospace() << "JQNetworkServer: connection limit reached (" << total_ << " held, "
                                           << perAddress_.value(address) << " from " << address.left(64) << "); refused "
                                           << refusedSinceLog_ << " connection(s)";
            lastRefusalLog_ = now;
            refusedSinceLog_ = 0;
        }
        return {};
    }
    ++fromAddress;
    ++total_;
    // Points at this admission (never null) and gives the place back.
    const auto self = shared_from_this();
    return std::shared_ptr<void>(static_cast<void *>(this), [self, address](void *) { self->release(address); });
}

void Admission::release(const QByteArray &address)
{
    QMutexLocker locker(&mutex_);
    --total_;
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it.value() <= 0) {
        perAddress_.erase(it);
    }
}

void closeDescriptor(qintptr socketDescriptor)
{
#ifdef Q_OS_UNIX
    ::close(static_cast<int>(socketDescriptor));
#else
    QTcpSocket socket;
    socket.setSocketDescriptor(socketDescriptor);
#endif
}

JQNetworkConnectSettingsSharedPointer newConnectSettings(bool fileTransferEnabled)
{
    JQNetworkConnectSettingsSharedPointer connectSettings(new JQNetworkConnectSettings);
    if (fileTransferEnabled) {
        connectSettings->fileTransferEnabled = true;
        connectSettings->setFilePathProviderToDefaultDir();
    }
    return connectSettings;
}

void takeOwnSettingsCopies(JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                           JQNetworkConnectSettingsSharedPointer &connectSettings,
                           qint32 ownRandomFlagMin, qint32 ownRandomFlagMax)
{
    connectPoolSettings = JQNetworkConnectPoolSettingsSharedPointer(new JQNetworkConnectPoolSettings(*connectPoolSettings));
    connectSettings = JQNetworkConnectSettingsSharedPointer(new JQNetworkConnectSettings(*connectSettings));
    connectSettings->ownRandomFlagMin = ownRandomFlagMin;
    connectSettings->ownRandomFlagMax = ownRandomFlagMax;
    // One budget for everything all connections of this client or server
    // hold of what they receive.
    connectSettings->receiveBudget = QSharedPointer<JQNetworkReceiveBudget>::create(connectSettings->maxReceiveBytesTotal);
}

JQNetworkThreadPoolSharedPointer takeThreadPool(QWeakPointer<JQNetworkThreadPool> &holder, int threadCount)
{
    QMutexLocker locker(&g_threadPoolMutex);
    JQNetworkThreadPoolSharedPointer pool = holder.toStrongRef();
    if (!pool) {
        pool = JQNetworkThreadPoolSharedPointer(new JQNetworkThreadPool(threadCount));
        holder = pool;
    }
    return pool;
}

QSet<QThread *> threadsOf(const JQNetworkThreadPoolSharedPointer &threadPool)
{
    QSet<QThread *> threads;
    QMutex mutex;
    threadPool->waitRunEach([&threads, &mutex]() {
        QMutexLocker locker(&mutex);
        threads.insert(QThread::currentThread());
    });
    return threads;
}

void createConnectPools(const JQNetworkThreadPoolSharedPointer &threadPool,
                        const QSharedPointer<ConnectPools> &pools,
                        const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                        const JQNetworkConnectSettingsSharedPointer &connectSettings)
{
    for (int index = 0; index < threadPool->threadCount(); ++index) {
        threadPool->waitRun([pools, connectPoolSettings, connectSettings]() {
            auto pool = new JQNetworkConnectPool(connectPoolSettings, connectSettings);
            QMutexLocker locker(&pools->mutex);
            pools->pools[QThread::currentThread()] = pool;
            pools->threads << QThread::currentThread();
        }, index);
    }
}

void destroyConnectPools(const JQNetworkThreadPoolSharedPointer &threadPool, const QSharedPointer<ConnectPools> &pools)
{
    QVector<QThread *> threads;
    {
        QMutexLocker locker(&pools->mutex);
        threads = pools->threads;
    }
    for (int index = 0; index < threads.size(); ++index) {
        auto destroy = [pools]() {
            QPointer<JQNetworkConnectPool> pool;
            {
                QMutexLocker locker(&pools->mutex);
                pool = pools->pools.take(QThread::currentThread());
            }
            delete pool.data();
        };
        // A pool's own thread (a callback that ends its client) deletes in
        // place: waiting for itself would never return.
        if (threads[index] == QThread::currentThread()) {
            destroy();
        } else {
            threadPool->waitRun(destroy, index);
        }
    }
}

} // namespace JQNetworkDetail
