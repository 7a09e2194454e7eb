#ifndef KOLECLIPBOARDFILESERVER_H
#define KOLECLIPBOARDFILESERVER_H

#include <QByteArray>
#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>

#include "clipboard/kclipboardtypes.h"
#include "transport/jqnetworkfoundation.h"
#include "transport/jqnetworkprocessor.h"

class KOLEClipboardClient;
class KOLEClipboardIObject;
class KOLEClipboardIStream;

// File bytes that arrived for a paste and are not yet read, with what the
// channel expects to arrive. Every access holds the mutex.
struct KOLEClipboardBuffer
{
    // Bytes from readOffset on are unread; the read part is dropped in large
    // steps, so that a reader taking small pieces does not move the rest
    // each time.
    QByteArray data;
    int readOffset = 0;
    QMutex mutex;
    // Woken when bytes arrive and when the transfer ends or is abandoned.
    QWaitCondition changed;

    // The file the channel asked for: only a transfer of this name and size,
    // from this address, is taken.
    QString ownerIp;
    QString fileName;
    qint64 fileSize = -1;
    bool expecting = false;
    // The transfer that feeds the buffer (its connection and transfer id).
    JQNetworkConnectSharedPointer activeConnect;
    qint32 activeFlag = 0;
    qint64 received = 0;
    // The next fragment is not asked for until the reader has taken enough.
    bool paused = false;
    // When the reader last took bytes (ms since the epoch).
    qint64 lastTakenMs = 0;
    // The transfer ended before the whole file arrived, or sent something
    // other than the file asked for.
    bool failed = false;

    // Empties the buffer and forgets the transfer; returns the connection of
    // a transfer still running, for the caller to close once the mutex is
    // released.
    JQNetworkConnectSharedPointer resetLocked();
    // After the reader took bytes: the connection whose transfer may go on
    // (resume it once the mutex is released), or null.
    JQNetworkConnectSharedPointer tookLocked();
    qint64 unreadLocked() const { return data.size() - readOffset; }
    // Copies up to size unread bytes to target and marks them read.
    qint64 takeLocked(char *target, qint64 size);
};

// The receiving end of delayed file transfers on the paste side: a transport
// server with file transfer at the channel's file port whose fragments go to
// the channel's buffer, read by the stream.
//
// The receiver asks the owner for the next fragment only when the reader has
// taken what the buffer holds beyond a few fragments, so a slow reader holds
// at most kHeldBytes and never the whole file.
class KOLEClipboardFileServer : public JQNetworkProcessor
{
    Q_OBJECT
    Q_DISABLE_COPY(KOLEClipboardFileServer)

public:
    explicit KOLEClipboardFileServer(const KOLEClipboardSettings &settings);
    ~KOLEClipboardFileServer() override;

    bool begin();
    // The server stops only when destroyed: both return false.
    bool stop();
    bool isRunning();
    quint16 listenPort() const;

    KOLEClipboardBuffer *getBuffer();

    // Bytes the buffer holds before the next fragment waits for the reader
    // (4 fragments); one more fragment may be on its way then.
    static constexpr qint64 kHeldBytes = 4LL * 1024 * 1024;
    // A paused transfer goes on once the reader has left no more than this.
    static constexpr qint64 kResumeBytes = 2LL * 1024 * 1024;
    // How long a paused transfer waits for the reader to take anything
    // before it is abandoned (the reader then gets a read error).
    static constexpr int kRoomWaitMs = 300000;

public slots:
    void sendFile(const QFileInfo &received, QVariantMap &send);

private:
    void onPackageReceiving2(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package, qint32 randomFlag,
                             qint64 payloadCurrentIndex, qint64 payloadCurrentSize, qint64 payloadTotalSize);
    void onConnectionEnded(const JQNetworkConnectPointer &connect);
    // Abandons a paused transfer whose reader took nothing for kRoomWaitMs.
    void checkStalled();

    JQNetworkServerSharedPointer server_;
    KOLEClipboardBuffer buffer_;
    QTimer stallTimer_;
    const KOLEClipboardSettings settings_;
};

// One of the paste side's three file channels: the client that asks the
// owner for a file, the file server that receives it, and the data object
// and stream of the pasted list attached to it.
struct KOLEClipboardFileChannel
{
    KOLEClipboardClient *client = nullptr;
    KOLEClipboardFileServer *fileServer = nullptr;
    KOLEClipboardIStream *stream = nullptr;
    KOLEClipboardIObject *dataObject = nullptr;
    int index = 0;
    std::atomic<bool> busy{false};
    KOLEClipboardSettings settings;
    // The computer that owns the attached list.
    QString ownerIp;
};

#endif // KOLECLIPBOARDFILESERVER_H
