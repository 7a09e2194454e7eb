#ifndef JQNETWORKDETAIL_P_H
#define JQNETWORKDETAIL_P_H

// Pieces the transport's classes share; not part of the interface.

#include <memory>
#include <utility>

#include <QDebug>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QVector>
#include <QWeakPointer>

#include "transport/jqnetworkconnectpool.h"
#include "transport/jqnetworkfoundation.h"
#include "transport/threadpool/jqnetworkthreadpool.h"
#include "transport/transportlog.h"

namespace JQNetworkDetail {

// Calls callback with args when it is set; otherwise writes the line
// "<functionName>: <callbackName> is null". Returns whether it was called.
template <typename Callback, typename... Args>
bool callIfSet(const Callback &callback, const char *functionName, const char *callbackName, Args &&...args)
{
    if (!callback) {
        qCDebug(lcTransport, "%s: %s is null", functionName, callbackName);
        return false;
    }
    callback(std::forward<Args>(args)...);
    return true;
}

// One connect pool per connect-pool thread, shared with the closures posted
// to those threads so that they never reach a client or server that is gone.
struct ConnectPools
{
    QMutex mutex;
    QMap<QThread *, QPointer<JQNetworkConnectPool>> pools;
    QVector<QThread *> threads;

    QPointer<JQNetworkConnectPool> current()
    {
        QMutexLocker locker(&mutex);
        return pools.value(QThread::currentThread());
    }
    QList<QPointer<JQNetworkConnectPool>> all()
    {
        QMutexLocker locker(&mutex);
        return pools.values();
    }
};

// The connections a server holds, counted in total and per peer address.
class Admission : public std::enable_shared_from_this<Admission>
{
public:
    Admission(int maxTotal, int maxPerAddress);

    // A ticket the connection on socketDescriptor holds as long as it lives;
    // null when a cap is reached (the caller closes the descriptor).
    std::shared_ptr<void> admit(qintptr socketDescriptor);

private:
    void release(const QByteArray &address);

    QMutex mutex_;
    QHash<QByteArray, int> perAddress_;
    int total_ = 0;
    const int maxTotal_;
    const int maxPerAddress_;
    // Refusals are logged at most once a second, with their count.
    qint64 lastRefusalLog_ = 0;
    int refusedSinceLog_ = 0;
};

// Closes a socket descriptor nobody adopted.
void closeDescriptor(qintptr socketDescriptor);

struct Waiter
{
    QSemaphore semaphore;
    int count = 0;
};

// Connection settings with their defaults; with file transfer on and the
// default file path provider when fileTransferEnabled.
JQNetworkConnectSettingsSharedPointer newConnectSettings(bool fileTransferEnabled);

// Replaces both records by copies for the pools of a client or server that
// begins, so settings changed after begin() do not race with the connections
// that read them, gives the connections their own randomFlag range and the
// receive budget they share.
void takeOwnSettingsCopies(JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                           JQNetworkConnectSettingsSharedPointer &connectSettings,
                           qint32 ownRandomFlagMin, qint32 ownRandomFlagMax);

// Takes the process-wide pool held in holder, or makes one with threadCount
// threads and publishes it there. Held weakly: the last user ends it.
JQNetworkThreadPoolSharedPointer takeThreadPool(QWeakPointer<JQNetworkThreadPool> &holder, int threadCount);

// Makes one connect pool in every thread of threadPool.
void createConnectPools(const JQNetworkThreadPoolSharedPointer &threadPool,
                        const QSharedPointer<ConnectPools> &pools,
                        const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                        const JQNetworkConnectSettingsSharedPointer &connectSettings);
// Deletes them again, each in its own thread.
void destroyConnectPools(const JQNetworkThreadPoolSharedPointer &threadPool, const QSharedPointer<ConnectPools> &pools);

// The threads of a pool, in index order.
QSet<QThread *> threadsOf(const JQNetworkThreadPoolSharedPointer &threadPool);

// Routes the eleven connect-pool callbacks to the callbacks of a client or
// server settings record (the two have the same callback fields). Package
// and reply deliveries run in processorPool. className prefixes the log lines.
template <typename Settings>
void bindConnectPoolCallbacks(const JQNetworkConnectPoolSettingsSharedPointer &poolSettings,
                              const QSharedPointer<Settings> &settings,
                              const JQNetworkThreadPoolSharedPointer &processorPool,
                              const char *className,
                              const std::function<void(const QString &, quint16)> &onSucceed)
{
    const QByteArray prefix(className);
    auto hostAndPort = [](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool) -> QPair<QString, quint16> {
        if (!pool || !connect) {
            return {QString(), 0};
        }
        return pool->getHostAndPortByConnect(connect);
    };
    auto simple = [settings, hostAndPort, prefix](std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> Settings::*member,
                                                  const char *handler, const char *errorText) {
        return [settings, hostAndPort, prefix, member, handler, errorText](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool) {
            const auto where = hostAndPort(connect, pool);
            if (where.first.isEmpty() || !where.second) {
                qCDebug(lcTransport).noquote() << QStringLiteral("%1::%2: %3").arg(QString::fromLatin1(prefix), QLatin1String(handler), QLatin1String(errorText));
                return;
            }
            const auto &callback = (*settings).*member;
            if (callback) {
                callback(connect, where.first, where.second);
            }
        };
    };
    poolSettings->connectToHostErrorCallback = simple(&Settings::connectToHostErrorCallback, "onConnectToHostError", "error");
    poolSettings->connectToHostTimeoutCallback = simple(&Settings::connectToHostTimeoutCallback, "onConnectToHostTimeout", "error");
    poolSettings->remoteHostClosedCallback = simple(&Settings::remoteHostClosedCallback, "onRemoteHostClosed", "error");
    poolSettings->readyToDeleteCallback = simple(&Settings::readyToDeleteCallback, "onReadyToDelete", "error");
    poolSettings->connectToHostSucceedCallback = [settings, hostAndPort, prefix, onSucceed](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool) {
        const auto where = hostAndPort(connect, pool);
        if (where.first.isEmpty() || !where.second) {
            qCDebug(lcTransport).noquote() << prefix + "::onConnectToHostSucceed: connect error";
            return;
        }
        if (settings->connectToHostSucceedCallback) {
            settings->connectToHostSucceedCallback(connect, where.first, where.second);
        }
        if (onSucceed) {
            onSucceed(where.first, where.second);
        }
    };
    poolSettings->packageSendingCallback = [settings, hostAndPort, prefix](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool,
                                                                           qint32 randomFlag, qint64 index, qint64 size, qint64 total) {
        const auto where = hostAndPort(connect, pool);
        if (where.first.isEmpty() || !where.second) {
            qCDebug(lcTransport).noquote() << prefix + "::onPackageSending: error";
            return;
        }
        if (settings->packageSendingCallback) {
            settings->packageSendingCallback(connect, where.first, where.second, randomFlag, index, size, total);
        }
    };
    poolSettings->packageReceivingCallback = [settings, hostAndPort, prefix](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool,
                                                                             qint32 randomFlag, qint64 index, qint64 size, qint64 total) {
        const auto where = hostAndPort(connect, pool);
        if (where.first.isEmpty() || !where.second) {
            qCDebug(lcTransport).noquote() << prefix + "::onPackageReceiving: error";
            return;
        }
        if (settings->packageReceivingCallback) {
            settings->packageReceivingCallback(connect, where.first, where.second, randomFlag, index, size, total);
        }
    };
    // Set at begin() or never: its package carries a copy of each fragment.
    poolSettings->packageReceivingCallback2 = nullptr;
    if (settings->packageReceivingCallback2) {
        poolSettings->packageReceivingCallback2 = [settings, hostAndPort, prefix](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool,
                                                                                  const JQNetworkPackageSharedPointer &package,
                                                                                  qint32 randomFlag, qint64 index, qint64 size, qint64 total) {
            const auto where = hostAndPort(connect, pool);
            if (where.first.isEmpty() || !where.second) {
                qCDebug(lcTransport).noquote() << prefix + "::onPackageReceiving: error";
                return;
            }
            settings->packageReceivingCallback2(connect, package, randomFlag, index, size, total);
        };
    }
    poolSettings->waitReplyPackageSucceedCallback = [processorPool](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool,
                                                                    const JQNetworkPackageSharedPointer &package,
                                                                    const JQNetworkConnectPointerAndPackageSharedPointerFunction &callback) {
        // The connection stays alive while the caller's callable runs.
        const auto keep = pool ? pool->sharedConnect(connect.data()) : JQNetworkConnectSharedPointer();
        processorPool->run([keep, connect, package, callback]() {
            Q_UNUSED(keep);
            if (callback) {
                callback(connect, package);
            }
        });
    };
    poolSettings->waitReplyPackageFailCallback = [processorPool](const JQNetworkConnectPointer &connect, const JQNetworkConnectPoolPointer &pool,
                                                                 const JQNetworkConnectPointerFunction &callback) {
        const auto keep = pool ? pool->sharedConnect(connect.data()) : JQNetworkConnectSharedPointer();
        processorPool->run([keep, connect, callback]() {
            Q_UNUSED(keep);
            if (callback) {
                callback(connect);
            }
        });
    };
}

} // namespace JQNetworkDetail

#endif // JQNETWORKDETAIL_P_H
