#include "transport/jqnetworkdetail_p.h"

#include <QSet>

#include "transport/jqnetworkconnect.h"

namespace JQNetworkDetail {

namespace {
QMutex g_threadPoolMutex;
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
