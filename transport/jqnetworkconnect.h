#ifndef JQNETWORKCONNECT_H
#define JQNETWORKCONNECT_H

#include <atomic>
#include <functional>
#include <memory>

#include <QAbstractSocket>
#include <QEnableSharedFromThis>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>

#include "transport/jqnetworkfoundation.h"
#include "transport/jqnetworkpackage.h"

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

    // Bytes this side holds at a time for what it receives, counted
    // uncompressed: unfinished payloads (reserved whole when their first
    // fragment announces the total), received packages until every holder has
    // released them, and a receive buffer grown beyond one fragment. A package
    // that would exceed a bound is refused and its connection closed, which
    // frees what it held.
    qint64 maxReceiveBytesPerConnection = 384LL * 1024 * 1024;
    // The same bound for all connections of one client or server together;
    // begin() makes the budget they share (receiveBudget).
    qint64 maxReceiveBytesTotal = 512LL * 1024 * 1024;
    QSharedPointer<JQNetworkReceiveBudget> receiveBudget;
    // A connection that sent and received nothing for this many ms is closed;
    // -1 keeps idle connections. Servers set it (see JQNetworkServerSettings).
    qint32 idleTimeout = -1;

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

// A number of bytes that may be held at a time, taken and given back from any
// thread.
class JQNetworkReceiveBudget
{
public:
    explicit JQNetworkReceiveBudget(qint64 limit) : limit_(limit) {}

    // Takes bytes from budget and, when set, from parent; null when either
    // would exceed its limit. The bytes go back when the last copy of the
    // result is released.
    static std::shared_ptr<void> lease(const QSharedPointer<JQNetworkReceiveBudget> &budget,
                                      const QSharedPointer<JQNetworkReceiveBudget> &parent, qint64 bytes);

    qint64 limit() const { return limit_; }
    qint64 used() const { return used_; }

private:
    bool take(qint64 bytes);
    void give(qint64 bytes) { used_ -= bytes; }

    const qint64 limit_;
    std::atomic<qint64> used_{0};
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

    // Flow control of a file being received, callable from any thread: while
    // a transfer is paused this side does not ask the sender for its next
    // fragment; resuming asks for it if a request was held back meanwhile. A
    // receiver whose reader is slow pauses instead of blocking the
    // connection's thread, which serves other connections too.
    void pauseFileDataRequests(qint32 randomFlag);
    void resumeFileDataRequests(qint32 randomFlag);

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
    // component, or empty when that is unsafe: empty, only dots, starting
    // with "~", or holding a control character (a newline among them).
    static QString safeFileName(const QString &fileName);

    // Bytes held against the bounds of maxReceiveBytesPerConnection.
    qint64 receiveBytesHeld() const { return receiveBudget_->used(); }

    // Released when the connection object is deleted (the server counts its
    // connections with it).
    void holdUntilDeleted(const std::shared_ptr<void> &token) { heldUntilDeleted_ = token; }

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

    // A payload being sent: its fragments are cut from it as they are asked
    // for. compress is dropped for the rest of the transfer once a fragment
    // does not shrink.
    struct SendingPayload
    {
        QByteArray metaData;
        QByteArray payload;
        qint64 offset = 0;
        bool compress = false;
    };
    // A file being sent, read one fragment at a time as it is asked for.
    struct SendingFile
    {
        QSharedPointer<QFile> file;
        QByteArray firstMetaData; // until the first fragment has left
        bool compress = true;     // dropped once a fragment does not shrink
    };
    // Runs in the connection's thread: sends the first fragment, then waits
    // for requests; the reply wait starts now.
    void startSending(qint32 randomFlag, const SendingPayload &payload, const QSharedPointer<QFile> &file,
                      const QByteArray &fileMetaData,
                      const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                      const JQNetworkConnectPointerFunction &failCallback);
    void waitForReply(qint32 randomFlag,
                      const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                      const JQNetworkConnectPointerFunction &failCallback);
    // Sends the next fragment; returns its index and length (uncompressed).
    QPair<qint64, qint64> sendPayloadFragment(qint32 randomFlag, SendingPayload &payload);
    // Reads the next fragment of the file into the send buffer and sends it;
    // returns the bytes read.
    qint64 sendFileFragment(qint32 randomFlag, SendingFile &file);

    void sendPackageToRemote(const JQNetworkPackageSharedPointer &package);
    void sendDataRequestToRemote(qint8 packageFlag, qint32 randomFlag);
    void sendDataRequestToRemote(const JQNetworkPackageSharedPointer &package);
    // Hands bytes (one or two pieces, in order) to the socket. What the kernel
    // takes at once goes there straight from the caller's memory; the rest is
    // queued in the socket's buffer in small pieces.
    void writeToSocket(const char *data, qint64 size, const char *more = nullptr, qint64 moreSize = 0);

    // Reading: the receive buffer holds [receiveBegin_, receiveEnd_) not yet
    // taken; its room is made for what the next package needs.
    qint64 standardReceiveCapacity() const;
    bool makeReceiveRoom(qint64 wanted);
    qint64 readFromSocket(char *target, qint64 size);
    // Handles every whole package in the receive buffer; false when a
    // package ended the pass (the rest waits for more data).
    bool processReceiveBuffer();
    // Asks for the next fragment of the transfer whose fragment is arriving
    // at the head of the buffer, before the rest of it is in.
    void requestEarly(const char *data, qint64 available);

    // Handles one package read in place from the receive buffer; false ends
    // the pass over the buffer until more data arrives.
    bool onPackageArrived(const JQNetworkPackage::View &view, bool requested);
    bool onFragmentArrived(const JQNetworkPackage::View &view, bool requested);
    void onDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package, const char *fileData = nullptr,
                                        qint64 fileDataSize = 0, bool requested = false);
    bool onFileDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package, bool callbackOnFinish,
                                            const char *data, qint64 size, bool requested);
    void abortReceivedFile(qint32 randomFlag);
    void forgetFileDataRequests(qint32 randomFlag);
    // Bytes of a received package counted against the receive bounds; null
    // (and the connection closed) when they are exceeded.
    std::shared_ptr<void> leaseReceiveBytes(qint64 bytes, qint32 randomFlag);

    void onIdleCheck();

    struct WaitReply
    {
        qint64 sendTime = 0;
        JQNetworkConnectPointerAndPackageSharedPointerFunction succeedCallback;
        JQNetworkConnectPointerFunction failCallback;
    };
    // A file being received, written through the descriptor opened for it.
    struct ReceivedFile
    {
        JQNetworkPackageSharedPointer firstPackage;
        QSharedPointer<int> descriptor;
        QString filePath;
        qint64 fileSize = 0;
        qint64 position = 0;
    };

    JQNetworkConnectSettingsSharedPointer connectSettings_;
    RunOnConnectThreadCallback runOnConnectThreadCallback_;

    QTcpSocket *tcpSocket_ = nullptr;
    bool onceConnectSucceed_ = false;
    std::atomic<bool> isAbandonTcpSocket_{false};

    // Received bytes, read straight from the socket into one buffer that
    // lives as long as the connection (room for a head and a fragment; more
    // only while a larger package arrives, counted against the bounds).
    std::unique_ptr<char[]> receiveBuffer_;
    qint64 receiveCapacity_ = 0;
    qint64 receiveBegin_ = 0;
    qint64 receiveEnd_ = 0;
    std::shared_ptr<void> receiveBufferLease_;
    // The package at receiveBegin_ had its next fragment asked for already.
    bool requestedEarly_ = false;
    // A file fragment's bytes for packageReceivingCallback2 (and a compressed
    // one's, uncompressed), reused while nobody else holds it.
    QByteArray fragmentBuffer_;
    std::shared_ptr<void> fragmentBufferLease_;
    // One buffer for the fragments cut for sending.
    QByteArray sendBuffer_;

    QTimer *timerForConnectToHostTimeOut_ = nullptr;
    QTimer *timerForSendPackageCheck_ = nullptr;
    QTimer *timerForIdleCheck_ = nullptr;
    qint64 lastActivityTime_ = 0;

    QMutex mutex_;
    qint32 randomFlagCounter_ = 0;

    QMap<qint32, WaitReply> waitReplyCallbacks_;
    QMap<qint32, SendingPayload> sendPayloadPool_;
    QMap<qint32, JQNetworkPackageSharedPointer> receivePayloadPackagePool_;
    QMap<qint32, SendingFile> waitForSendFiles_;
    QMap<qint32, ReceivedFile> receivedFilePackagePool_;
    // Under mutex_: paused file transfers, and those of them whose request
    // for the next fragment was held back.
    QSet<qint32> pausedFileRequests_;
    QSet<qint32> heldFileRequests_;

    QSharedPointer<JQNetworkReceiveBudget> receiveBudget_;
    std::shared_ptr<void> heldUntilDeleted_;

    std::atomic<qint64> connectCreateTime_{0};
    std::atomic<qint64> connectSucceedTime_{0};

    qint64 waitForSendBytes_ = 0;
    qint64 alreadyWrittenBytes_ = 0;
};

#endif // JQNETWORKCONNECT_H
