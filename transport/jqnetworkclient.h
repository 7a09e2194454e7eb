#ifndef JQNETWORKCLIENT_H
#define JQNETWORKCLIENT_H

#include <functional>

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QVector>

#include "transport/jqnetworkfoundation.h"

class QThread;

struct JQNetworkClientSettings
{
    QString dutyMark;
    // Wait used when getConnect() has to create the connection first.
    qint32 autoCreateConnectWaitTime = 10000;
    bool autoCreateConnect = true;

    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> connectToHostErrorCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> connectToHostTimeoutCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> connectToHostSucceedCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> remoteHostClosedCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16)> readyToDeleteCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16, qint32, qint64, qint64, qint64)> packageSendingCallback;
    std::function<void(const JQNetworkConnectPointer &, const QString &, quint16, qint32, qint64, qint64, qint64)> packageReceivingCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)> packageReceivedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, qint32, qint64, qint64, qint64)> packageReceivingCallback2;

    int processorThreadCount = 4;
    int connectThreadCount = 4;
};

namespace JQNetworkDetail {
struct ConnectPools;
struct Waiter;
}

// Opens outgoing connections to peers by host and port and sends payloads and
// files over them.
class JQNetworkClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkClient)

public:
    JQNetworkClient(const JQNetworkClientSettingsSharedPointer &clientSettings,
                    const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                    const JQNetworkConnectSettingsSharedPointer &connectSettings);
    ~JQNetworkClient() override;

    static JQNetworkClientSharedPointer createClient(bool fileTransferEnabled = false);

    JQNetworkClientSettingsSharedPointer clientSettings() const { return clientSettings_; }
    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings() const { return connectPoolSettings_; }
    JQNetworkConnectSettingsSharedPointer connectSettings() const { return connectSettings_; }
    QString nodeMarkSummary() const { return nodeMarkSummary_; }

    bool begin();

    void createConnect(const QString &hostName, quint16 port);
    // waitTime -1: the connection setting connectToHostWaitTime.
    bool waitForCreateConnect(const QString &hostName, quint16 port, int waitTime = -1);

    qint32 sendPayloadData(const QString &hostName, quint16 port,
                           const QString &targetActionFlag,
                           const QByteArray &payloadData,
                           const QVariantMap &appendData,
                           const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback = nullptr,
                           const JQNetworkConnectPointerFunction &failCallback = nullptr);
    qint32 sendFileData(const QString &hostName, quint16 port,
                        const QString &targetActionFlag,
                        const QFileInfo &fileInfo,
                        const QVariantMap &appendData,
                        const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback = nullptr,
                        const JQNetworkConnectPointerFunction &failCallback = nullptr);

    JQNetworkConnectPointer getConnect(const QString &hostName, quint16 port);
    bool containsConnect(const QString &hostName, quint16 port);

private:
    JQNetworkConnectSharedPointer getSharedConnect(const QString &hostName, quint16 port);
    JQNetworkConnectSharedPointer findConnect(const QString &hostName, quint16 port);
    void releaseWaiters(const QString &hostName, quint16 port);

    JQNetworkClientSettingsSharedPointer clientSettings_;
    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings_;
    JQNetworkConnectSettingsSharedPointer connectSettings_;

    JQNetworkThreadPoolSharedPointer processorThreadPool_;
    JQNetworkThreadPoolSharedPointer connectThreadPool_;
    QSharedPointer<JQNetworkDetail::ConnectPools> connectPools_;

    bool begun_ = false;
    QString nodeMarkSummary_;

    QMutex mutex_;
    QMap<QString, QSharedPointer<JQNetworkDetail::Waiter>> waitConnectSucceed_;
};

#endif // JQNETWORKCLIENT_H
