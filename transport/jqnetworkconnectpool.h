#ifndef JQNETWORKCONNECTPOOL_H
#define JQNETWORKCONNECTPOOL_H

#include <atomic>
#include <functional>
#include <memory>

#include <QMap>
#include <QMutex>
#include <QObject>

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkfoundation.h"

// Callbacks through which a connect pool reports the events of its
// connections to its client or server.
struct JQNetworkConnectPoolSettings
{
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &)> connectToHostErrorCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &)> connectToHostTimeoutCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &)> connectToHostSucceedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &)> remoteHostClosedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &)> readyToDeleteCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &, qint32, qint64, qint64, qint64)> packageSendingCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &, qint32, qint64, qint64, qint64)> packageReceivingCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &, const JQNetworkPackageSharedPointer &,
                       qint32, qint64, qint64, qint64)> packageReceivingCallback2;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &, const JQNetworkPackageSharedPointer &)> packageReceivedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &, const JQNetworkPackageSharedPointer &,
                       const JQNetworkConnectPointerAndPackageSharedPointerFunction &)> waitReplyPackageSucceedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPoolPointer &, const JQNetworkConnectPointerFunction &)> waitReplyPackageFailCallback;
};

// The connections of one client or server that live in one thread. Created in
// that thread; connections are keyed "host:port".
class JQNetworkConnectPool : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkConnectPool)

public:
    JQNetworkConnectPool(const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                         const JQNetworkConnectSettingsSharedPointer &connectSettings);
    ~JQNetworkConnectPool() override;

    // Both run in the pool's thread.
    void createConnect(const QString &hostName, quint16 port);
    // ticket is kept by the connection as long as it lives.
    void createConnect(qintptr socketDescriptor, const std::shared_ptr<void> &ticket = {});

    JQNetworkConnectPointer getConnectByHostAndPort(const QString &hostName, quint16 port);
    // The same, holding the connection alive for the caller.
    JQNetworkConnectSharedPointer sharedConnectByHostAndPort(const QString &hostName, quint16 port);
    bool containsConnect(const QString &hostName, quint16 port);
    // True also while the connection to hostName:port is still being made.
    bool containsConnectOrConnecting(const QString &hostName, quint16 port);
    QPair<QString, quint16> getHostAndPortByConnect(const JQNetworkConnectPointer &connect);
    JQNetworkConnectSharedPointer sharedConnect(JQNetworkConnect *connect);
    int connectedCount();

    // Splits "host:port" at its last ':'; port 0 when it is no 16-bit number.
    static QPair<QString, quint16> splitKey(const QString &key);
    static QString makeKey(const QString &hostName, quint16 port);

private:
    void onConnectToHostError(const JQNetworkConnectPointer &connect);
    void onConnectToHostTimeout(const JQNetworkConnectPointer &connect);
    void onConnectToHostSucceed(const JQNetworkConnectPointer &connect);
    void onRemoteHostClosed(const JQNetworkConnectPointer &connect);
    void onReadyToDelete(const JQNetworkConnectPointer &connect);
    void onPackageSending(const JQNetworkConnectPointer &connect, qint32 randomFlag, qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize);
    void onPackageReceiving(const JQNetworkConnectPointer &connect, qint32 randomFlag, qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize);
    void onPackageReceiving2(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package, qint32 randomFlag,
                             qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize);
    void onPackageReceived(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package);
    void onWaitReplySucceedPackage(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package,
                                   const JQNetworkConnectPointerAndPackageSharedPointerFunction &callback);
    void onWaitReplyPackageFail(const JQNetworkConnectPointer &connect, const JQNetworkConnectPointerFunction &callback);

    JQNetworkConnect::RunOnConnectThreadCallback runOnThisThread();
    JQNetworkConnect::OnConnectCreatedCallback onConnectCreated(const QString &key, qintptr socketDescriptor,
                                                                const std::shared_ptr<void> &ticket = {});

    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings_;
    JQNetworkConnectSettingsSharedPointer connectSettings_;

    std::atomic<bool> destroying_{false};
    QMutex mutex_;
    QMap<JQNetworkConnect *, JQNetworkConnectSharedPointer> connectForConnecting_;
    QMap<QString, JQNetworkConnectSharedPointer> connectForConnected_;
    QMap<JQNetworkConnect *, QString> bimapForConnect_;
    // The key an outgoing connection was asked for (its peer name may differ).
    QMap<JQNetworkConnect *, QString> requestedKeys_;
    QMap<qintptr, JQNetworkConnect *> connectingDescriptors_;
};

#endif // JQNETWORKCONNECTPOOL_H
