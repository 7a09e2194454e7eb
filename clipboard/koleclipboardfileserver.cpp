#include "clipboard/koleclipboardfileserver.h"

#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

#include <cstring>

#include "clipboard/clipboardlog.h"
#include "clipboard/koleclipboardclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

namespace {

QString peerAddressOf(const JQNetworkConnectPointer &connect)
{
    if (!connect || !connect->tcpSocket()) {
        return QString();
    }
    QHostAddress address = connect->tcpSocket()->peerAddress();
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        address = QHostAddress(v4);
    }
    return address.toString();
}

QString normalised(const QString &text)
{
    QHostAddress address(text);
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

JQNetworkConnectSharedPointer KOLEClipboardBuffer::resetLocked()
{
    JQNetworkConnectSharedPointer running;
    running.swap(activeConnect);
    data.clear();
    data.squeeze();
    readOffset = 0;
    ownerIp.clear();
    fileName.clear();
    fileSize = -1;
    expecting = false;
    activeFlag = 0;
    received = 0;
    paused = false;
    failed = false;
    changed.wakeAll();
    return running;
}

qint64 KOLEClipboardBuffer::takeLocked(char *target, qint64 size)
{
    const qint64 n = qMin(size, unreadLocked());
    std::memcpy(target, data.constData() + readOffset, size_t(n));
    readOffset += int(n);
    if (readOffset == data.size()) {
        data.resize(0);
        readOffset = 0;
    } else if (readOffset >= 1024 * 1024 && readOffset >= data.size() / 2) {
        data.remove(0, readOffset);
        readOffset = 0;
    }
    return n;
}

JQNetworkConnectSharedPointer KOLEClipboardBuffer::tookLocked()
{
    lastTakenMs = QDateTime::currentMSecsSinceEpoch();
    if (!paused || unreadLocked() > KOLEClipboardFileServer::kResumeBytes || !activeConnect) {
        return JQNetworkConnectSharedPointer();
    }
    paused = false;
    return activeConnect;
}

KOLEClipboardFileServer::KOLEClipboardFileServer(const KOLEClipboardSettings &settings)
    : settings_(settings)
{
}

KOLEClipboardFileServer::~KOLEClipboardFileServer()
{
    JQNetworkConnectSharedPointer running;
    {
        // A reader waiting for bytes gives up now.
        QMutexLocker locker(&buffer_.mutex);
        running = buffer_.resetLocked();
        buffer_.failed = true;
    }
    if (running) {
        running->close();
    }
    server_.clear();
}

bool KOLEClipboardFileServer::begin()
{
    if (server_) {
        return server_->serverPort() != 0;
    }
    server_ = JQNetworkServer::createServer(settings_.localFilePort, QHostAddress(settings_.localHost), true);
    server_->registerProcessor(this);
    const QPointer<KOLEClipboardFileServer> self(this);
    auto settings = server_->serverSettings();
    settings->packageReceivingCallback2 = [self](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package,
                                                 qint32 randomFlag, qint64 index, qint64 size, qint64 total) {
        if (self) {
            self->onPackageReceiving2(connect, package, randomFlag, index, size, total);
        }
    };
    settings->readyToDeleteCallback = [self](const JQNetworkConnectPointer &connect, const QString &, quint16) {
        if (self) {
            self->onConnectionEnded(connect);
        }
    };
    server_->connectSettings()->setFilePathProviderToDir(KOLEClipboardClient::receiveFolder(settings_.localFilePort));
    const bool listening = server_->begin();
    stallTimer_.setInterval(5000);
    connect(&stallTimer_, &QTimer::timeout, this, &KOLEClipboardFileServer::checkStalled);
    stallTimer_.start();
    qCInfo(lcClipboard).noquote() << "[FileServer]" << (listening ? "MyServer: begin succeed" : "MyServer: begin fail") << settings_.localFilePort;
    return listening;
}

bool KOLEClipboardFileServer::stop()
{
    return false;
}

bool KOLEClipboardFileServer::isRunning()
{
    return false;
}

quint16 KOLEClipboardFileServer::listenPort() const
{
    return server_ ? server_->serverPort() : 0;
}

KOLEClipboardBuffer *KOLEClipboardFileServer::getBuffer()
{
    return &buffer_;
}

void KOLEClipboardFileServer::sendFile(const QFileInfo &received, QVariantMap &send)
{
    qCInfo(lcClipboard).noquote() << "[FileServer]" << "fileTransfer received:" << received.filePath();
    // The reader had the bytes from memory: the copy on disk is not kept.
    QFile::remove(received.filePath());
    send[QStringLiteral("succeed")] = true;
    send[QStringLiteral("message")] = QString();
}

void KOLEClipboardFileServer::onPackageReceiving2(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package,
                                                  qint32 randomFlag, qint64 payloadCurrentIndex, qint64 payloadCurrentSize,
                                                  qint64 payloadTotalSize)
{
    if (!connect || !package) {
        return;
    }
    const QString fileName = package->fileName();
    qCDebug(lcClipboard).noquote() << "[FileServer]" << "alreadyWrittenBytes2:" << connect->alreadyWrittenBytes() << settings_.localFilePort
                                   << QThread::currentThreadId();
    qCDebug(lcClipboard).noquote() << "[FileServer]" << "packageReceivingCallback" << "fileName" << fileName << "randomFlag:" << randomFlag
                                   << "payloadCurrentIndex:" << payloadCurrentIndex << "payloadCurrentSize:" << payloadCurrentSize
                                   << "payloadTotalSize:" << payloadTotalSize << "ThreadId:" << QThread::currentThreadId();

    QMutexLocker locker(&buffer_.mutex);
    const bool continues = buffer_.activeConnect.data() == connect.data() && buffer_.activeFlag == randomFlag;
    if (!continues) {
        // Only the file this channel asked for, from the computer that owns
        // the pasted list, is taken; anything else ends its connection.
        QString refusal;
        if (!buffer_.expecting) {
            refusal = QStringLiteral("no file was asked for");
        } else if (peerAddressOf(connect) != normalised(buffer_.ownerIp)) {
            refusal = QStringLiteral("not from the owner %1").arg(buffer_.ownerIp);
        } else if (!package->containsFileSize()) {
            // The rest of a transfer the reader no longer wants.
            refusal = QStringLiteral("a transfer no longer wanted");
        } else if (fileName != buffer_.fileName || package->fileSize() != buffer_.fileSize) {
            refusal = QStringLiteral("not the file asked for (%1, %2 bytes)").arg(buffer_.fileName).arg(buffer_.fileSize);
            // What the owner now sends under this request is not the announced file.
            buffer_.failed = true;
            buffer_.expecting = false;
            buffer_.changed.wakeAll();
        }
        if (!refusal.isEmpty()) {
            locker.unlock();
            qCWarning(lcClipboard).noquote() << "[FileServer]" << "[Error] refused a file from" << peerAddressOf(connect) << "named"
                                             << fileName.left(100) << "of" << package->fileSize() << "bytes:" << refusal;
            connect->close();
            return;
        }
        buffer_.expecting = false;
        buffer_.activeConnect = connect->sharedFromThis();
        buffer_.activeFlag = randomFlag;
        buffer_.received = 0;
        buffer_.paused = false;
        buffer_.lastTakenMs = QDateTime::currentMSecsSinceEpoch();
    }

    const QByteArray &payload = package->payloadData();
    if (buffer_.received + payload.size() > buffer_.fileSize) {
        buffer_.failed = true;
        buffer_.activeConnect.clear();
        buffer_.changed.wakeAll();
        locker.unlock();
        qCWarning(lcClipboard).noquote() << "[FileServer]" << "[Error] more bytes than announced for" << fileName;
        connect->close();
        return;
    }
    buffer_.data.append(payload);
    buffer_.received += payload.size();
    buffer_.changed.wakeAll();
    // The next fragment is asked for only once the reader has taken what it
    // holds: a slow reader holds a few fragments, never the whole file, and
    // this thread never waits for it.
    if (buffer_.unreadLocked() >= kHeldBytes && buffer_.received < buffer_.fileSize && !buffer_.paused) {
        buffer_.paused = true;
        connect->pauseFileDataRequests(randomFlag);
    }
}

void KOLEClipboardFileServer::onConnectionEnded(const JQNetworkConnectPointer &connect)
{
    QMutexLocker locker(&buffer_.mutex);
    if (connect && buffer_.activeConnect && buffer_.activeConnect.data() == connect.data()) {
        buffer_.activeConnect.clear();
        buffer_.paused = false;
        if (buffer_.received < buffer_.fileSize) {
            buffer_.failed = true;
        }
        buffer_.changed.wakeAll();
    }
}

void KOLEClipboardFileServer::checkStalled()
{
    JQNetworkConnectSharedPointer stalled;
    QString fileName;
    {
        QMutexLocker locker(&buffer_.mutex);
        if (!buffer_.paused || !buffer_.activeConnect
            || QDateTime::currentMSecsSinceEpoch() - buffer_.lastTakenMs < kRoomWaitMs) {
            return;
        }
        stalled.swap(buffer_.activeConnect);
        buffer_.paused = false;
        buffer_.failed = true;
        buffer_.changed.wakeAll();
        fileName = buffer_.fileName;
    }
    qCInfo(lcClipboard).noquote() << "[FileServer]" << "transfer of" << fileName << "abandoned: the reader took nothing for"
                                  << kRoomWaitMs / 1000 << "s";
    stalled->close();
}
