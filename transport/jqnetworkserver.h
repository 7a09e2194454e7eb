#ifndef JQNETWORKSERVER_H
#define JQNETWORKSERVER_H

#include <functional>
#include <memory>

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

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

    // Connections held at a time, in total and from one peer address; a
    // connection beyond either is closed as soon as it is accepted.
    int maxConnections = 128;
    int maxConnectionsPerAddress = 16;
    // A connection that sent and received nothing for this many ms is
    // closed. Longer than any wait of a well-behaved peer (a clipboard file
    // send waits up to 30 minutes for its reply); -1 keeps idle connections.
    qint32 idleConnectionTimeout = 60 * 60 * 1000;

    // The listener's own thread; the processor pool and the connection
    // threads are shared by all servers of the process.
    int globalServerThreadCount = 1;
    int globalProcessorThreadCount = 4;
    int globalConnectThreadCount = 4;
};

// The TCP listener of a server: hands every accepted socket descriptor on.
// While the process has (almost) no descriptor left it stops accepting, so
// that a failing accept does not spin, and starts again once it has.
class JQNetworkServerHelper : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkServerHelper)

public:
    explicit JQNetworkServerHelper(const std::function<void(qintptr)> &onIncomingConnection);
    ~JQNetworkServerHelper() override = default;

    // Descriptors kept free for the rest of the process: accepting pauses
    // when fewer are left.
    static constexpr int spareDescriptors = 8;
    // How often a paused listener looks again, ms.
    static constexpr int descriptorCheckInterval = 250;

    bool isPausedForDescriptors() const { return pausedForDescriptors_; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    bool descriptorsLeft() const;
    void checkDescriptors();

    std::function<void(qintptr)> onIncomingConnection_;
    QTimer *descriptorCheck_ = nullptr;
    bool pausedForDescriptors_ = false;
};

namespace JQNetworkDetail {
struct ConnectPools;
class Admission;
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
    std::shared_ptr<JQNetworkDetail::Admission> admission_;

    QMap<QString, std::function<bool(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)>> processorCallbacks_;
    QList<QPointer<JQNetworkProcessor>> processors_;

    bool begun_ = false;
    QString nodeMarkSummary_;
    quint16 serverPort_ = 0;
};

#endif // JQNETWORKSERVER_H
