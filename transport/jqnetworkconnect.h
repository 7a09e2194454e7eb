#ifndef JQNETWORKCONNECT_H
#define JQNETWORKCONNECT_H

#include <atomic>
#include <functional>

#include <QAbstractSocket>
#include <QEnableSharedFromThis>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>

#include "transport/jqnetworkfoundation.h"

class QTcpSocket;
class QTimer;

// Settings shared by every connection of one client or server.
struct JQNetworkConnectSettings
{
    // Largest payload fragment per package, and the size of each file read;
    // -1 sends a payload in one package.
    qint64 maxFragmentSize = 1024 * 1024;
    // Blocks shorter than this are never compressed (not worth the time); -1
    // lifts the floor.
    qint64 compressMinimumBytes = 1024;
    // Compression pays only on slow links: it is used when establishing the
    // connection took at least this many ms; -1 turns compression off.
    qint32 slowConnectThreshold = 500;
    bool fileTransferEnabled = false;

    qint32 ownRandomFlagMin = -1;
    qint32 ownRandomFlagMax = -1;

    qint32 connectToHostWaitTime = 15000;
    // -1 disables the reply check timer.
    qint32 sendWaitTime = 30000;
    // How long a send waits for its reply before its fail callable runs.
    qint32 replyWaitTime = 30000;
    qint32 fileWriteWaitTime = 30000;

    std::function<void(const JQNetworkConnectPointer &)> connectToHostErrorCallback;
    std::function<void(const JQNetworkConnectPointer &)> connectToHostTimeoutCallback;
    std::function<void(const JQNetworkConnectPointer &)> connectToHostSucceedCallback;
    std::function<void(const JQNetworkConnectPointer &)> remoteHostClosedCallback;
    std::function<void(const JQNetworkConnectPointer &)> readyToDeleteCallback;
    std::function<void(const JQNetworkConnectPointer &, qint32, qint64, qint64, qint64)> packageSendingCallback;
    std::function<void(const JQNetworkConnectPointer &, qint32, qint64, qint64, qint64)> packageReceivingCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)> packageReceivedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &,
                       const JQNetworkConnectPointerAndPackageSharedPointerFunction &)> waitReplyPackageSucceedCallback;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkConnectPointerFunction &)> waitReplyPackageFailCallback;
    std::function<QString(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, const QString &)> filePathProvider;
    std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, qint32, qint64, qint64, qint64)> packageReceivingCallback2;

    // Received files go to "<temporary folder>/JQNetworkReceivedFile/<name>".
    void setFilePathProviderToDefaultDir();
    // Received files go to "<directory>/<name>".
    void setFilePathProviderToDir(const QString &directory);
};

// One TCP connection of the transport: turns payloads and files into packages,
// sends further fragments when the peer asks for them, joins what arrives,
// writes received files, and times out the sends that wait for a reply.
class JQNetworkConnect : public QObject, public QEnableSharedFromThis<JQNetworkConnect>
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkConnect)

public:
    using RunOnConnectThreadCallback = std::function<void(const std::function<void()> &)>;
    using OnConnectCreatedCallback = std::function<void(const JQNetworkConnectSharedPointer &)>;

    ~JQNetworkConnect() override;

    // Outgoing connection to hostName:port.
    static void createConnect(const OnConnectCreatedCallback &onConnectCreatedCallback,
                              const RunOnConnectThreadCallback &runOnConnectThreadCallback,
                              const JQNetworkConnectSettingsSharedPointer &connectSettings,
                              const QString &hostName,
                              quint16 port);
    // Incoming connection on an accepted socket descriptor.
    static void createConnect(const OnConnectCreatedCallback &onConnectCreatedCallback,
                              const RunOnConnectThreadCallback &runOnConnectThreadCallback,
                              const JQNetworkConnectSettingsSharedPointer &connectSettings,
                              qintptr socketDescriptor);

    // Callable from any thread. Return the transfer's randomFlag, or 0.
    qint32 sendPayloadData(const QString &targetActionFlag,
                           const QByteArray &payloadData,
                           const QVariantMap &appendData,
                           const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                           const JQNetworkConnectPointerFunction &failCallback);
    qint32 sendFileData(const QString &targetActionFlag,
                        const QFileInfo &fileInfo,
                        const QVariantMap &appendData,
                        const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                        const JQNetworkConnectPointerFunction &failCallback);
    qint32 replyPayloadData(qint32 randomFlag, const QByteArray &payloadData, const QVariantMap &appendData);
    qint32 replyFile(qint32 randomFlag, const QFileInfo &fileInfo, const QVariantMap &appendData);

    // Ends the connection (in its own thread).
    void close();

    // A connection without a socket peer, in the calling thread, for tests and
    // the fuzz harness: what it would send is dropped, and receiveData()
    // stands for bytes arriving on the socket.
    static JQNetworkConnectSharedPointer createUnconnected(const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                                           const RunOnConnectThreadCallback &runOnConnectThreadCallback);
    // Appends data to the receive buffer and handles every whole package in it.
    void receiveData(const QByteArray &data);

    JQNetworkConnectSettingsSharedPointer connectSettings() const { return connectSettings_; }
    QTcpSocket *tcpSocket() const { return tcpSocket_; }
    qint64 waitForSendBytes() const { return waitForSendBytes_; }
    qint64 alreadyWrittenBytes() const { return alreadyWrittenBytes_; }
    bool isAbandonTcpSocket() const { return isAbandonTcpSocket_; }
    bool onceConnectSucceed() const { return onceConnectSucceed_; }

    // The reply check runs every this many ms.
    static constexpr int sendPackageCheckInterval = 1000;
    // Unfinished incoming payloads or files one connection keeps at a time; a
    // peer that starts more is refused, so fragments that never complete
    // cannot pile up without bound.
    static constexpr int maxUnfinishedReceives = 64;

    // The file name a peer gave, reduced to a plain name: its last path
    // component, or empty when that is empty, "." or "..".
    static QString safeFileName(const QString &fileName);

public slots:
    void onTcpSocketStateChanged();
    void onTcpSocketBytesWritten(qint64 bytes);
    void onTcpSocketReadyRead();
    void onTcpSocketConnectToHostTimeOut();
    void onSendPackageCheck();

private:
    JQNetworkConnect();

    // A connection on connectSettings, not yet connected to anything.
    static JQNetworkConnectSharedPointer makeConnect(const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                                     const RunOnConnectThreadCallback &runOnConnectThreadCallback);
    // What both createConnect() variants do before the socket is connected or
    // adopted: check the arguments, make the connection, give the settings a
    // default file path provider when needed, hand the connection to
    // onConnectCreatedCallback and start the connect-to-host timer. Null when
    // an argument is missing.
    static JQNetworkConnectSharedPointer prepareConnect(const OnConnectCreatedCallback &onConnectCreatedCallback,
                                                        const RunOnConnectThreadCallback &runOnConnectThreadCallback,
                                                        const JQNetworkConnectSettingsSharedPointer &connectSettings);

    void startTimerForConnectToHostTimeOut();
    void onConnected();
    void onReadyToDelete();

    qint32 nextRandomFlag();
    bool needCompressionFor(qint64 bytes) const;
    // Bytes read from a file for one package.
    qint64 fileFragmentSize() const;
    // Whether a send or reply may start; writes functionName's line when the
    // connection has no way to reach its own thread.
    bool canSend(const char *functionName) const;

    bool readySendPayloadData(qint32 randomFlag,
                              const QString &targetActionFlag,
                              const QByteArray &payloadData,
                              const QVariantMap &appendData,
                              const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                              const JQNetworkConnectPointerFunction &failCallback);
    bool readySendFileData(qint32 randomFlag,
                           const QString &targetActionFlag,
                           const QFileInfo &fileInfo,
                           const QVariantMap &appendData,
                           const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                           const JQNetworkConnectPointerFunction &failCallback);
    void readySendPackages(qint32 randomFlag,
                           const QList<JQNetworkPackageSharedPointer> &packages,
                           const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                           const JQNetworkConnectPointerFunction &failCallback);
    void sendPackageToRemote(const JQNetworkPackageSharedPointer &package);
    void sendDataRequestToRemote(const JQNetworkPackageSharedPointer &package);

    // Handles one package taken from the receive buffer; false ends the pass
    // over the buffer until more data arrives.
    bool onPackageTaken(const JQNetworkPackageSharedPointer &package);
    void onDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package);
    bool onFileDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package, bool callbackOnFinish);
    void abortReceivedFile(qint32 randomFlag);

    struct WaitReply
    {
        qint64 sendTime = 0;
        JQNetworkConnectPointerAndPackageSharedPointerFunction succeedCallback;
        JQNetworkConnectPointerFunction failCallback;
    };
    struct ReceivedFile
    {
        JQNetworkPackageSharedPointer firstPackage;
        QSharedPointer<QFile> file;
        qint64 fileSize = 0;
    };

    JQNetworkConnectSettingsSharedPointer connectSettings_;
    RunOnConnectThreadCallback runOnConnectThreadCallback_;

    QTcpSocket *tcpSocket_ = nullptr;
    bool onceConnectSucceed_ = false;
    std::atomic<bool> isAbandonTcpSocket_{false};

    // Received bytes not yet taken as packages. A pass over it walks an
    // offset and cuts the consumed front off once at its end, so resyncing
    // over garbage costs linear, not quadratic, time.
    QByteArray receiveBuffer_;

    QTimer *timerForConnectToHostTimeOut_ = nullptr;
    QTimer *timerForSendPackageCheck_ = nullptr;

    QMutex mutex_;
    qint32 randomFlagCounter_ = 0;

    QMap<qint32, WaitReply> waitReplyCallbacks_;
    QMap<qint32, QList<JQNetworkPackageSharedPointer>> sendPayloadPackagePool_;
    QMap<qint32, JQNetworkPackageSharedPointer> receivePayloadPackagePool_;
    QMap<qint32, QSharedPointer<QFile>> waitForSendFiles_;
    QMap<qint32, ReceivedFile> receivedFilePackagePool_;

    std::atomic<qint64> connectCreateTime_{0};
    std::atomic<qint64> connectSucceedTime_{0};

    qint64 waitForSendBytes_ = 0;
    qint64 alreadyWrittenBytes_ = 0;
};

#endif // JQNETWORKCONNECT_H
