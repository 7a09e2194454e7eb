#ifndef JQNETWORKSERVER_H
#define JQNETWORKSERVER_H

#include <functional>

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>

#include "transport/jqnetworkfoundation.h"

struct JQNetworkServerSettings
{
    QString dutyMark;
    QHostAddress listenAddress = QHostAddress::Any;
    quint16 listenPort = 0;

    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> connectToHostErrorCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> connectToHostTimeoutCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> connectToHostSucceedCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> remoteHostClosedCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> readyToDeleteCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16, qint32, qint64, qint64, qint64)> packageSendingCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16, qint32, qint64, qint64, qint64)> packageReceivingCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)> packageReceivedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, qint32, qint64, qint64, qint64)> packageReceivingCallback2;

    // The listener's own thread; the processor pool and the connection
    // threads are shared by all servers of the process.
    int globalServerThreadCount = 1;
    int globalProcessorThreadCount = 4;
    int globalConnectThreadCount = 4;
};

// The TCP listener of a server: hands every accepted socket descriptor on.
class JQNetworkServerHelper : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkServerHelper)

public:
    explicit JQNetworkServerHelper(const std::function<void(qintptr)> &onIncomingConnection);
    ~JQNetworkServerHelper() override = default;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    std::function<void(qintptr)> onIncomingConnection_;
};

namespace JQNetworkDetail {
struct ConnectPools;
}

// Accepts connections and routes what arrives to its processors (by the
// package's targetActionFlag) or to its packageReceivedCallback.
class JQNetworkServer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkServer)

public:
    JQNetworkServer(const JQNetworkServerSettingsSharedPointer &serverSettings,
                    const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                    const JQNetworkConnectSettingsSharedPointer &connectSettings);
    ~JQNetworkServer() override;

    static JQNetworkServerSharedPointer createServer(quint16 listenPort,
                                                     const QHostAddress &listenAddress = QHostAddress::Any,
                                                     bool fileTransferEnabled = false);

    JQNetworkServerSettingsSharedPointer serverSettings() const { return serverSettings_; }
    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings() const { return connectPoolSettings_; }
    JQNetworkConnectSettingsSharedPointer connectSettings() const { return connectSettings_; }
    QString nodeMarkSummary() const { return nodeMarkSummary_; }

    bool begin();
    bool registerProcessor(JQNetworkProcessor *processor);
    QSet<QString> availableProcessorMethodNames() const { return QSet<QString>(processorCallbacks_.keyBegin(), processorCallbacks_.keyEnd()); }

    // The port listened on (the chosen one when listenPort was 0).
    quint16 serverPort() const { return serverPort_; }

private:
    JQNetworkServerSettingsSharedPointer serverSettings_;
    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings_;
    JQNetworkConnectSettingsSharedPointer connectSettings_;

    JQNetworkThreadPoolSharedPointer serverThreadPool_;
    JQNetworkThreadPoolSharedPointer processorThreadPool_;
    JQNetworkThreadPoolSharedPointer connectThreadPool_;
    QSharedPointer<JQNetworkDetail::ConnectPools> connectPools_;
    JQNetworkServerHelper *serverHelper_ = nullptr;

    QMap<QString, std::function<bool(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)>> processorCallbacks_;
    QList<QPointer<JQNetworkProcessor>> processors_;

    bool begun_ = false;
    QString nodeMarkSummary_;
    quint16 serverPort_ = 0;
};

#endif // JQNETWORKSERVER_H
