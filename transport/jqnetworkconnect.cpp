#include "transport/jqnetworkconnect.h"

#include <QDateTime>
#include <QDir>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include "transport/jqnetworkdetail_p.h"
#include "transport/jqnetworkpackage.h"
#include "transport/transportlog.h"

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Default size of one file read when maxFragmentSize does not give a usable
// one (-1 means "one package" for payloads, which makes no sense for a file of
// any size: it would have to be held in memory as a whole).
constexpr qint64 kDefaultFileFragmentSize = 1024 * 1024;

// Reads take at least this much (so small packages come many at a time), and
// the receive buffer keeps this much room beside a fragment for its head, its
// metadata and the start of the next package.
constexpr qint64 kReadStep = 64 * 1024;
// Bytes taken in for one readyRead before the event loop gets its turn again.
constexpr qint64 kMaxBytesPerReadyRead = 8 * 1024 * 1024;
// The socket's own read buffer is kept this small: it then reuses one block
// for good, and the rest of what arrives is read from the descriptor straight
// into the receive buffer.
constexpr qint64 kSocketReadBufferSize = 4096;
// What the kernel does not take at once is queued in the socket's own buffer
// in pieces of this size, which it keeps in small reusable blocks.
constexpr qint64 kSocketWritePiece = 16 * 1024;

// Permissions a received file may get from the peer: everything but write
// access for group and others; the owner can always read and write it.
QFileDevice::Permissions safeReceivedFilePermissions(qint32 peerPermissions)
{
    const qint32 allowed = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    return QFileDevice::Permissions(peerPermissions & allowed)
        | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
}

#ifdef Q_OS_UNIX
// The process's file-creation mask, read without changing it.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    return static_cast<mode_t>(mask);
                }
            }
        }
    }
    return 022;
}

// The mode a received file ends with: the peer's permissions made safe, or,
// when the package carries none, what a newly made file usually gets.
mode_t receivedFileMode(qint32 peerPermissions)
{
    if (peerPermissions == 0) {
        return 0644 & ~currentUmask();
    }
    const auto permissions = safeReceivedFilePermissions(peerPermissions);
    mode_t mode = 0;
    const struct
    {
        QFileDevice::Permissions flags;
        mode_t bit;
    } bits[] = {
        {QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
        {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
        {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto &bit : bits) {
        if (permissions & bit.flags) {
            mode |= bit.bit;
        }
    }
    return mode;
}

// Opens the received file for writing, relative to its folder's descriptor
// and without following a link at its name, so that nothing a local process
// swaps in at that name redirects the writes; refuses anything but a regular
// file with one link (a hard link would be written through). -1 and why on
// failure.
int openReceivedFile(const QString &filePath, const char **why)
{
    const QFileInfo info(filePath);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const int folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) {
        *why = "folder cannot be opened";
        return -1;
    }
    // Non-blocking: a FIFO put at the name must not stall the connection.
    const int descriptor = ::openat(folderDescriptor, name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    const int openError = errno;
    ::close(folderDescriptor);
    if (descriptor < 0) {
        *why = (openError == ELOOP) ? "a link is at the target" : (openError == EISDIR ? "a folder is at the target" : "open failed");
        return -1;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(descriptor);
        *why = "the target is not a regular file with one link";
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// Removes the file at filePath when it is still the one open as descriptor.
void removeReceivedFile(const QString &filePath, int descriptor)
{
    const QFileInfo info(filePath);
    const int folderDescriptor = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) {
        return;
    }
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat atName = {};
    struct stat open = {};
    if (::fstatat(folderDescriptor, name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(descriptor, &open) == 0
        && atName.st_dev == open.st_dev && atName.st_ino == open.st_ino) {
        ::unlinkat(folderDescriptor, name.constData(), 0);
    }
    ::close(folderDescriptor);
}

// Received file data is written in pieces of this size. Measured on a
// virtual machine: whole aligned 1 MiB writes spent most of their time
// copying into freshly allocated page-cache memory and ran several times
// slower than writes of this size (probably large folios taken from memory
// the host must supply again on first touch; see transport/README.md).
constexpr qint64 kFileWritePiece = 32 * 1024;

bool writeAll(int descriptor, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(qMin(size, kFileWritePiece)));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

QSharedPointer<int> ownedDescriptor(int descriptor)
{
    return QSharedPointer<int>(new int(descriptor), [](int *value) {
        if (*value >= 0) {
            ::close(*value);
        }
        delete value;
    });
}
#endif

// The metadata of every file fragment after the first.
const QByteArray &continuationFileMetaData()
{
    static const QByteArray metaData = JQNetworkPackage::fileMetaData(QString(), QFileInfo(), QVariantMap());
    return metaData;
}

QMutex g_defaultProviderMutex;

} // namespace

bool JQNetworkReceiveBudget::take(qint64 bytes)
{
    qint64 used = used_.load();
    do {
        if (bytes > limit_ - used) {
            return false;
        }
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

std::shared_ptr<void> JQNetworkReceiveBudget::lease(const QSharedPointer<JQNetworkReceiveBudget> &budget,
                                                   const QSharedPointer<JQNetworkReceiveBudget> &parent, qint64 bytes)
{
    struct Lease
    {
        QSharedPointer<JQNetworkReceiveBudget> budget;
        QSharedPointer<JQNetworkReceiveBudget> parent;
        qint64 bytes = 0;
        ~Lease()
        {
            if (budget) {
                budget->give(bytes);
            }
            if (parent) {
                parent->give(bytes);
            }
        }
    };
    bytes = qMax<qint64>(bytes, 0);
    if (budget && !budget->take(bytes)) {
        return {};
    }
    if (parent && !parent->take(bytes)) {
        if (budget) {
            budget->give(bytes);
        }
        return {};
    }
    return std::shared_ptr<Lease>(new Lease{budget, parent, bytes});
}

void JQNetworkConnectSettings::setFilePathProviderToDefaultDir()
{
    const QString defaultPath = QStringLiteral("%1/JQNetworkReceivedFile")
        .arg(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    filePathProvider = [defaultPath](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, const QString &fileName) {
        return QStringLiteral("%1/%2").arg(defaultPath, fileName);
    };
}

void JQNetworkConnectSettings::setFilePathProviderToDir(const QString &directory)
{
    const QString path = QDir(directory).path();
    filePathProvider = [path](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, const QString &fileName) {
        return QStringLiteral("%1/%2").arg(path, fileName);
    };
}

JQNetworkConnect::JQNetworkConnect()
    : tcpSocket_(new QTcpSocket(this))
{
    connectCreateTime_ = nowMs();
#ifdef Q_OS_UNIX
    tcpSocket_->setReadBufferSize(kSocketReadBufferSize);
#endif
    connect(tcpSocket_, &QAbstractSocket::stateChanged, this, &JQNetworkConnect::onTcpSocketStateChanged, Qt::DirectConnection);
    connect(tcpSocket_, &QIODevice::bytesWritten, this, &JQNetworkConnect::onTcpSocketBytesWritten, Qt::DirectConnection);
    connect(tcpSocket_, &QIODevice::readyRead, this, &JQNetworkConnect::onTcpSocketReadyRead, Qt::DirectConnection);
}

JQNetworkConnect::~JQNetworkConnect()
{
    // Unfinished received files are incomplete: they do not stay behind.
    const auto flags = receivedFilePackagePool_.keys();
    for (const auto randomFlag : flags) {
        abortReceivedFile(randomFlag);
    }
}

JQNetworkConnectSharedPointer JQNetworkConnect::makeConnect(const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                                            const RunOnConnectThreadCallback &runOnConnectThreadCallback)
{
    JQNetworkConnectSharedPointer newConnect(new JQNetworkConnect, &QObject::deleteLater);
    newConnect->connectSettings_ = connectSettings;
    newConnect->runOnConnectThreadCallback_ = runOnConnectThreadCallback;
    newConnect->randomFlagCounter_ = connectSettings->ownRandomFlagMin - 1;
    newConnect->receiveBudget_ = QSharedPointer<JQNetworkReceiveBudget>::create(connectSettings->maxReceiveBytesPerConnection);
    return newConnect;
}

JQNetworkConnectSharedPointer JQNetworkConnect::prepareConnect(const OnConnectCreatedCallback &onConnectCreatedCallback,
                                                               const RunOnConnectThreadCallback &runOnConnectThreadCallback,
                                                               const JQNetworkConnectSettingsSharedPointer &connectSettings)
{
    if (!onConnectCreatedCallback) {
        qCDebug(lcTransport, "%s: %s is null", "createConnect", "onConnectCreatedCallback");
        return {};
    }
    if (!connectSettings) {
        qCDebug(lcTransport, "%s: %s is null", "createConnect", "connectSettings");
        return {};
    }

    const auto newConnect = makeConnect(connectSettings, runOnConnectThreadCallback);
    {
        QMutexLocker locker(&g_defaultProviderMutex);
        if (connectSettings->fileTransferEnabled && !connectSettings->filePathProvider) {
            connectSettings->setFilePathProviderToDefaultDir();
            qCDebug(lcTransport) << "JQNetworkConnect: fileTransfer is enabled, but filePathProvider is null, use default dir:"
                                 << connectSettings->filePathProvider(JQNetworkConnectPointer(), JQNetworkPackageSharedPointer(), QString());
        }
    }

    onConnectCreatedCallback(newConnect);

    newConnect->startTimerForConnectToHostTimeOut();
    return newConnect;
}

void JQNetworkConnect::createConnect(const OnConnectCreatedCallback &onConnectCreatedCallback,
                                     const RunOnConnectThreadCallback &runOnConnectThreadCallback,
                                     const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                     const QString &hostName,
                                     quint16 port)
{
    const auto newConnect = prepareConnect(onConnectCreatedCallback, runOnConnectThreadCallback, connectSettings);
    if (!newConnect) {
        return;
    }
    newConnect->tcpSocket_->setProxy(QNetworkProxy::NoProxy);
    newConnect->tcpSocket_->connectToHost(hostName, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void JQNetworkConnect::createConnect(const OnConnectCreatedCallback &onConnectCreatedCallback,
                                     const RunOnConnectThreadCallback &runOnConnectThreadCallback,
                                     const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                     qintptr socketDescriptor)
{
    const auto newConnect = prepareConnect(onConnectCreatedCallback, runOnConnectThreadCallback, connectSettings);
    if (!newConnect) {
        return;
    }
    // Whether adopting reports a state change, and whether the peer's address
    // is known by then, depends on the socket layer: report it ourselves once
    // the socket is fully set up.
    newConnect->tcpSocket_->blockSignals(true);
    const bool adopted = newConnect->tcpSocket_->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite);
    newConnect->tcpSocket_->blockSignals(false);
    if (!adopted) {
        qCDebug(lcTransport) << "JQNetworkConnect::createConnect: cannot adopt socket descriptor" << socketDescriptor
                             << newConnect->tcpSocket_->errorString();
        newConnect->onReadyToDelete();
        return;
    }
    if (!newConnect->isAbandonTcpSocket_ && newConnect->tcpSocket_->state() == QAbstractSocket::ConnectedState) {
        newConnect->onConnected();
    }
}

QString JQNetworkConnect::safeFileName(const QString &fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    // Only dots ("", ".", "..", "..."): no name of a file of its own. A
    // leading "~" reads as a home folder to shells and some programs. Control
    // characters (a newline forges lines of anything that lists the folder)
    // have no place in a file name.
    bool onlyDots = true;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QString();
        }
        onlyDots = onlyDots && c == QLatin1Char('.');
    }
    if (onlyDots || name.startsWith(QLatin1Char('~'))) {
        return QString();
    }
    return name;
}

qint32 JQNetworkConnect::nextRandomFlag()
{
    QMutexLocker locker(&mutex_);
    // Without a configured range (the client and server always set one) the
    // whole positive range is used: a randomFlag must be greater than 0.
    qint32 min = connectSettings_->ownRandomFlagMin;
    qint32 max = connectSettings_->ownRandomFlagMax;
    if (min < 1 || max < min) {
        min = 1;
        max = std::numeric_limits<qint32>::max();
    }
    // The range is [min, max], both ends included; the reply test in
    // onDataTransportPackageReceived() uses the same bounds.
    if (randomFlagCounter_ < min - 1 || randomFlagCounter_ >= max) {
        randomFlagCounter_ = min - 1;
    }
    return ++randomFlagCounter_;
}

qint64 JQNetworkConnect::fileFragmentSize() const
{
    return (connectSettings_->maxFragmentSize > 0) ? connectSettings_->maxFragmentSize : kDefaultFileFragmentSize;
}

bool JQNetworkConnect::needCompressionFor(qint64 bytes) const
{
    if (connectSettings_->slowConnectThreshold == -1) {
        return false;
    }
    if (connectSettings_->compressMinimumBytes != -1 && bytes < connectSettings_->compressMinimumBytes) {
        return false;
    }
    const qint64 succeedTime = connectSucceedTime_;
    return succeedTime && (succeedTime - connectCreateTime_) >= connectSettings_->slowConnectThreshold;
}

bool JQNetworkConnect::canSend(const char *functionName) const
{
    if (isAbandonTcpSocket_) {
        return false;
    }
    if (!runOnConnectThreadCallback_) {
        qCDebug(lcTransport, "%s: %s is null", functionName, "runOnConnectThreadCallback_");
        return false;
    }
    return true;
}

qint32 JQNetworkConnect::sendPayloadData(const QString &targetActionFlag,
                                         const QByteArray &payloadData,
                                         const QVariantMap &appendData,
                                         const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                         const JQNetworkConnectPointerFunction &failCallback)
{
    if (!canSend("sendPayloadData")) {
        return 0;
    }
    const qint32 randomFlag = nextRandomFlag();
    return readySendPayloadData(randomFlag, targetActionFlag, payloadData, appendData, succeedCallback, failCallback) ? randomFlag : 0;
}

qint32 JQNetworkConnect::sendFileData(const QString &targetActionFlag,
                                      const QFileInfo &fileInfo,
                                      const QVariantMap &appendData,
                                      const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                      const JQNetworkConnectPointerFunction &failCallback)
{
    if (!canSend("sendFileData")) {
        return 0;
    }
    const qint32 randomFlag = nextRandomFlag();
    return readySendFileData(randomFlag, targetActionFlag, fileInfo, appendData, succeedCallback, failCallback) ? randomFlag : 0;
}

qint32 JQNetworkConnect::replyPayloadData(qint32 randomFlag, const QByteArray &payloadData, const QVariantMap &appendData)
{
    if (!canSend("replyPayloadData") || randomFlag <= 0) {
        return 0;
    }
    return readySendPayloadData(randomFlag, QString(), payloadData, appendData, nullptr, nullptr) ? randomFlag : 0;
}

qint32 JQNetworkConnect::replyFile(qint32 randomFlag, const QFileInfo &fileInfo, const QVariantMap &appendData)
{
    if (!canSend("replyFile") || randomFlag <= 0) {
        return 0;
    }
    return readySendFileData(randomFlag, QString(), fileInfo, appendData, nullptr, nullptr) ? randomFlag : 0;
}

void JQNetworkConnect::close()
{
    if (isAbandonTcpSocket_) {
        return;
    }
    if (QThread::currentThread() == thread()) {
        onReadyToDelete();
        return;
    }
    if (!runOnConnectThreadCallback_) {
        qCDebug(lcTransport, "%s: %s is null", "close", "runOnConnectThreadCallback_");
        return;
    }
    QPointer<JQNetworkConnect> guard(this);
    runOnConnectThreadCallback_([guard]() {
        if (guard) {
            guard->onReadyToDelete();
        }
    });
}

bool JQNetworkConnect::readySendPayloadData(qint32 randomFlag,
                                            const QString &targetActionFlag,
                                            const QByteArray &payloadData,
                                            const QVariantMap &appendData,
                                            const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                            const JQNetworkConnectPointerFunction &failCallback)
{
    if (payloadData.isEmpty()) {
        // One package of head and metadata.
        const auto packages = JQNetworkPackage::createPackagesFromPayloadData(
            targetActionFlag, payloadData, appendData, randomFlag, connectSettings_->maxFragmentSize, false);
        if (packages.isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkConnect::readySendPayloadData: createPackagesFromPayloadData error";
            return false;
        }
        readySendPackages(randomFlag, packages, succeedCallback, failCallback);
        return true;
    }
    // The payload is shared, not copied: its fragments are cut from it as
    // they are asked for.
    SendingPayload payload;
    payload.metaData = JQNetworkPackage::payloadMetaData(targetActionFlag, appendData);
    payload.payload = payloadData;
    payload.compress = needCompressionFor(payloadData.size());
    startSending(randomFlag, payload, {}, {}, succeedCallback, failCallback);
    return true;
}

bool JQNetworkConnect::readySendFileData(qint32 randomFlag,
                                         const QString &targetActionFlag,
                                         const QFileInfo &fileInfo,
                                         const QVariantMap &appendData,
                                         const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                         const JQNetworkConnectPointerFunction &failCallback)
{
    const QString filePath = fileInfo.filePath();
    {
        QMutexLocker locker(&mutex_);
        if (waitForSendFiles_.contains(randomFlag)) {
            qCDebug(lcTransport) << "JQNetworkConnect::readySendFileData: file is sending, filePath:" << filePath;
            return false;
        }
    }
    const QFileInfo currentInfo(filePath);
    if (filePath.isEmpty() || !currentInfo.exists()) {
        qCDebug(lcTransport) << "JQNetworkConnect::readySendFileData: file not exists, filePath:" << filePath;
        return false;
    }
    // Unbuffered: each fragment is read straight into the send buffer.
    QSharedPointer<QFile> file(new QFile(filePath));
    if (!currentInfo.isFile() || !file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCDebug(lcTransport) << "JQNetworkConnect::readySendFileData: file open error, filePath:" << filePath;
        return false;
    }
    {
        // Taken now; the file itself is filed once its first fragment left.
        QMutexLocker locker(&mutex_);
        waitForSendFiles_[randomFlag] = SendingFile();
    }
    startSending(randomFlag, SendingPayload(), file, JQNetworkPackage::fileMetaData(targetActionFlag, currentInfo, appendData),
                 succeedCallback, failCallback);
    return true;
}

void JQNetworkConnect::startSending(qint32 randomFlag, const SendingPayload &payload, const QSharedPointer<QFile> &file,
                                    const QByteArray &fileMetaData,
                                    const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                    const JQNetworkConnectPointerFunction &failCallback)
{
    if (QThread::currentThread() != thread()) {
        QPointer<JQNetworkConnect> guard(this);
        runOnConnectThreadCallback_([guard, randomFlag, payload, file, fileMetaData, succeedCallback, failCallback]() {
            if (!guard) {
                // The connection ended before the send could start.
                if (failCallback) {
                    failCallback(JQNetworkConnectPointer());
                }
                return;
            }
            guard->startSending(randomFlag, payload, file, fileMetaData, succeedCallback, failCallback);
        });
        return;
    }

    if (isAbandonTcpSocket_) {
        if (file) {
            QMutexLocker locker(&mutex_);
            waitForSendFiles_.remove(randomFlag);
        }
        if (failCallback) {
            failCallback(this);
        }
        return;
    }

    qint64 length = 0;
    qint64 total = 0;
    if (file) {
        SendingFile sending;
        sending.file = file;
        sending.firstMetaData = fileMetaData;
        // The first file fragment reports its own length as the total.
        length = total = sendFileFragment(randomFlag, sending);
        QMutexLocker locker(&mutex_);
        if (file->atEnd() || length == 0) {
            waitForSendFiles_.remove(randomFlag);
        } else {
            waitForSendFiles_[randomFlag] = sending;
        }
    } else {
        SendingPayload sending = payload;
        length = sendPayloadFragment(randomFlag, sending).second;
        total = sending.payload.size();
        if (sending.offset < total) {
            sendPayloadPool_[randomFlag] = sending;
        }
    }
    waitForReply(randomFlag, succeedCallback, failCallback);

    JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "readySendPackages", "connectSettings_->packageSendingCallback",
                               this, randomFlag, 0, length, total);
}

void JQNetworkConnect::readySendPackages(qint32 randomFlag,
                                         const QList<JQNetworkPackageSharedPointer> &packages,
                                         const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                         const JQNetworkConnectPointerFunction &failCallback)
{
    if (QThread::currentThread() != thread()) {
        QPointer<JQNetworkConnect> guard(this);
        runOnConnectThreadCallback_([guard, randomFlag, packages, succeedCallback, failCallback]() {
            if (!guard) {
                // The connection ended before the send could start.
                if (failCallback) {
                    failCallback(JQNetworkConnectPointer());
                }
                return;
            }
            guard->readySendPackages(randomFlag, packages, succeedCallback, failCallback);
        });
        return;
    }

    if (isAbandonTcpSocket_ || packages.isEmpty()) {
        if (failCallback) {
            failCallback(this);
        }
        return;
    }

    // Only a whole package comes here (an empty payload is one package).
    const auto &firstPackage = packages.first();
    sendPackageToRemote(firstPackage);
    waitForReply(randomFlag, succeedCallback, failCallback);

    JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "readySendPackages", "connectSettings_->packageSendingCallback",
                               this, randomFlag, 0, firstPackage->fragmentLength(), firstPackage->payloadDataTotalSize());
}

void JQNetworkConnect::waitForReply(qint32 randomFlag,
                                    const JQNetworkConnectPointerAndPackageSharedPointerFunction &succeedCallback,
                                    const JQNetworkConnectPointerFunction &failCallback)
{
    if (!succeedCallback && !failCallback) {
        return;
    }
    waitReplyCallbacks_[randomFlag] = WaitReply{nowMs(), succeedCallback, failCallback};
    if (!timerForSendPackageCheck_ && connectSettings_->sendWaitTime != -1) {
        timerForSendPackageCheck_ = new QTimer(this);
        timerForSendPackageCheck_->setSingleShot(true);
        connect(timerForSendPackageCheck_, &QTimer::timeout, this, &JQNetworkConnect::onSendPackageCheck);
        timerForSendPackageCheck_->start(sendPackageCheckInterval);
    }
}

QPair<qint64, qint64> JQNetworkConnect::sendPayloadFragment(qint32 randomFlag, SendingPayload &sending)
{
    const qint64 total = sending.payload.size();
    const qint64 fragmentSize = (connectSettings_->maxFragmentSize < 1) ? total : connectSettings_->maxFragmentSize;
    const qint64 offset = sending.offset;
    const qint64 length = qMin(fragmentSize, total - offset);
    const char *fragment = sending.payload.constData() + offset;
    sending.offset += length;

    // The metadata rides in the first fragment; the later ones say 0 of it.
    const QByteArray &metaData = sending.metaData;
    const qint32 metaTotal = metaData.isEmpty() ? -1 : metaData.size();
    const qint32 metaCurrent = metaData.isEmpty() ? -1 : (offset == 0 ? metaData.size() : 0);
    const qint64 metaBytes = qMax(metaCurrent, 0);
    const qint64 headBytes = JQNetworkPackage::headSize + metaBytes;

    if (sending.compress) {
        const qint64 needed = headBytes + JQNetworkPackage::compressBound(length);
        if (sendBuffer_.size() < needed) {
            sendBuffer_.resize(static_cast<int>(needed));
        }
        char *buffer = sendBuffer_.data();
        const qint64 compressed = JQNetworkPackage::compressInto(fragment, length, buffer + headBytes);
        if (compressed >= 0 && compressed < length) {
            JQNetworkPackage::writeHead(buffer, JQNetworkPackage::DataTransportPackage, randomFlag, metaTotal, metaCurrent,
                                        JQNetworkPackage::CompressedEncoding, static_cast<qint32>(total), static_cast<qint32>(compressed));
            std::memcpy(buffer + JQNetworkPackage::headSize, metaData.constData(), static_cast<size_t>(metaBytes));
            writeToSocket(buffer, headBytes + compressed);
            return {offset, length};
        }
        // A fragment that does not shrink is sent as it is (its compressed
        // size could exceed the declared total, which receivers refuse), and
        // the rest of this payload is not worth trying.
        sending.compress = false;
    }
    if (sendBuffer_.size() < headBytes) {
        sendBuffer_.resize(static_cast<int>(headBytes));
    }
    char *buffer = sendBuffer_.data();
    JQNetworkPackage::writeHead(buffer, JQNetworkPackage::DataTransportPackage, randomFlag, metaTotal, metaCurrent,
                                JQNetworkPackage::PlainEncoding, static_cast<qint32>(total), static_cast<qint32>(length));
    std::memcpy(buffer + JQNetworkPackage::headSize, metaData.constData(), static_cast<size_t>(metaBytes));
    // The fragment goes out straight from the payload.
    writeToSocket(buffer, headBytes, fragment, length);
    return {offset, length};
}

qint64 JQNetworkConnect::sendFileFragment(qint32 randomFlag, SendingFile &sending)
{
    const QByteArray metaData = sending.firstMetaData.isEmpty() ? continuationFileMetaData() : sending.firstMetaData;
    sending.firstMetaData.clear();
    const qint64 headBytes = JQNetworkPackage::headSize + metaData.size();
    const qint64 wanted = fileFragmentSize();
    const bool mayCompress = sending.compress && needCompressionFor(wanted);

    // One buffer, laid out as the package: head, metadata, the bytes read
    // (and, when compressing, room behind them for the compressed block).
    const qint64 needed = headBytes + wanted + (mayCompress ? JQNetworkPackage::compressBound(wanted) : 0);
    if (sendBuffer_.size() < needed) {
        sendBuffer_.resize(static_cast<int>(needed));
    }
    char *buffer = sendBuffer_.data();
    char *data = buffer + headBytes;
    const qint64 read = qMax<qint64>(sending.file->read(data, wanted), 0);

    qint8 encoding = JQNetworkPackage::PlainEncoding;
    qint64 payloadBytes = read;
    if (mayCompress && needCompressionFor(read)) {
        char *zone = data + wanted;
        const qint64 compressed = JQNetworkPackage::compressInto(data, read, zone);
        if (compressed >= 0 && compressed < read) {
            std::memmove(data, zone, static_cast<size_t>(compressed));
            encoding = JQNetworkPackage::CompressedEncoding;
            payloadBytes = compressed;
        } else {
            // Not worth trying again for this file.
            sending.compress = false;
        }
    }
    JQNetworkPackage::writeHead(buffer, JQNetworkPackage::FileDataTransportPackage, randomFlag, metaData.size(), metaData.size(),
                                encoding, static_cast<qint32>(read), static_cast<qint32>(payloadBytes));
    std::memcpy(buffer + JQNetworkPackage::headSize, metaData.constData(), static_cast<size_t>(metaData.size()));
    writeToSocket(buffer, headBytes + payloadBytes);
    return read;
}

void JQNetworkConnect::sendPackageToRemote(const JQNetworkPackageSharedPointer &package)
{
    const QByteArray rawData = package->toRawData();
    writeToSocket(rawData.constData(), rawData.size());
}

void JQNetworkConnect::writeToSocket(const char *data, qint64 size, const char *more, qint64 moreSize)
{
    if (!tcpSocket_->isOpen()) {
        return;
    }
    waitForSendBytes_ += size + moreSize;
    lastActivityTime_ = nowMs();
    qint64 sent = 0;
#ifdef Q_OS_UNIX
    // Straight to the kernel while nothing waits in the socket's own buffer
    // (so the order stays); no copy into that buffer for what it takes.
    const qintptr descriptor = tcpSocket_->socketDescriptor();
    if (descriptor >= 0 && tcpSocket_->state() == QAbstractSocket::ConnectedState && tcpSocket_->bytesToWrite() == 0) {
        iovec parts[2] = {{const_cast<char *>(data), static_cast<size_t>(size)}, {const_cast<char *>(more), static_cast<size_t>(moreSize)}};
        msghdr message = {};
        message.msg_iov = parts;
        message.msg_iovlen = (more && moreSize > 0) ? 2 : 1;
        ssize_t result = 0;
        do {
            result = ::sendmsg(static_cast<int>(descriptor), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (result < 0 && errno == EINTR);
        // Errors are left to the socket, which meets them on its next write.
        sent = qMax<qint64>(result, 0);
    }
#endif
    auto queue = [this](const char *piece, qint64 bytes) {
        while (bytes > 0) {
            const qint64 step = qMin(bytes, kSocketWritePiece);
            tcpSocket_->write(piece, step);
            piece += step;
            bytes -= step;
        }
    };
    if (sent < size) {
        queue(data + sent, size - sent);
        queue(more, moreSize);
    } else {
        queue(more + (sent - size), moreSize - (sent - size));
    }
    if (sent > 0) {
        onTcpSocketBytesWritten(sent);
    }
}

void JQNetworkConnect::pauseFileDataRequests(qint32 randomFlag)
{
    QMutexLocker locker(&mutex_);
    pausedFileRequests_.insert(randomFlag);
}

void JQNetworkConnect::resumeFileDataRequests(qint32 randomFlag)
{
    if (isAbandonTcpSocket_) {
        return;
    }
    if (QThread::currentThread() != thread()) {
        if (!runOnConnectThreadCallback_) {
            qCDebug(lcTransport, "%s: %s is null", "resumeFileDataRequests", "runOnConnectThreadCallback_");
            return;
        }
        QPointer<JQNetworkConnect> guard(this);
        runOnConnectThreadCallback_([guard, randomFlag]() {
            if (guard) {
                guard->resumeFileDataRequests(randomFlag);
            }
        });
        return;
    }
    bool held = false;
    {
        QMutexLocker locker(&mutex_);
        pausedFileRequests_.remove(randomFlag);
        held = heldFileRequests_.remove(randomFlag);
    }
    if (held && receivedFilePackagePool_.contains(randomFlag)) {
        sendDataRequestToRemote(JQNetworkPackage::FileDataTransportPackage, randomFlag);
    }
}

void JQNetworkConnect::forgetFileDataRequests(qint32 randomFlag)
{
    QMutexLocker locker(&mutex_);
    pausedFileRequests_.remove(randomFlag);
    heldFileRequests_.remove(randomFlag);
}

void JQNetworkConnect::sendDataRequestToRemote(qint8 packageFlag, qint32 randomFlag)
{
    if (packageFlag == JQNetworkPackage::FileDataTransportPackage) {
        QMutexLocker locker(&mutex_);
        if (pausedFileRequests_.contains(randomFlag)) {
            heldFileRequests_.insert(randomFlag);
            return;
        }
    }
    char head[JQNetworkPackage::headSize];
    const qint8 requestFlag = (packageFlag == JQNetworkPackage::DataTransportPackage) ? JQNetworkPackage::DataRequestPackage
                                                                                     : JQNetworkPackage::FileDataRequestPackage;
    JQNetworkPackage::writeHead(head, requestFlag, randomFlag, -1, -1, JQNetworkPackage::PlainEncoding, -1, -1);
    writeToSocket(head, sizeof(head));
}

void JQNetworkConnect::sendDataRequestToRemote(const JQNetworkPackageSharedPointer &package)
{
    if (!tcpSocket_) {
        qCDebug(lcTransport, "%s: %s is null", "sendDataRequestToRemote", "tcpSocket_");
        return;
    }
    switch (package->packageFlag()) {
    case JQNetworkPackage::DataTransportPackage:
    case JQNetworkPackage::FileDataTransportPackage:
        sendDataRequestToRemote(package->packageFlag(), package->randomFlag());
        break;
    default:
        qCDebug(lcTransport) << "JQNetworkConnect::realSendDataRequest: Unknow packageFlag:" << package->packageFlag();
        break;
    }
}

void JQNetworkConnect::startTimerForConnectToHostTimeOut()
{
    if (timerForConnectToHostTimeOut_) {
        qCDebug(lcTransport) << "startTimerForConnectToHostTimeOut: error, timer already started";
        return;
    }
    if (connectSettings_->connectToHostWaitTime == -1) {
        return;
    }
    timerForConnectToHostTimeOut_ = new QTimer(this);
    timerForConnectToHostTimeOut_->setSingleShot(true);
    connect(timerForConnectToHostTimeOut_, &QTimer::timeout, this, &JQNetworkConnect::onTcpSocketConnectToHostTimeOut);
    timerForConnectToHostTimeOut_->start(connectSettings_->connectToHostWaitTime);
}

void JQNetworkConnect::onConnected()
{
    if (onceConnectSucceed_) {
        return;
    }
    if (timerForConnectToHostTimeOut_) {
        timerForConnectToHostTimeOut_->stop();
        timerForConnectToHostTimeOut_->deleteLater();
        timerForConnectToHostTimeOut_ = nullptr;
    }
    // Requests for the next fragment are tiny and answered by a whole
    // fragment: they must not wait for Nagle's algorithm.
    tcpSocket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    onceConnectSucceed_ = true;
    connectSucceedTime_ = nowMs();
    lastActivityTime_ = connectSucceedTime_;
    if (connectSettings_->idleTimeout > 0 && !timerForIdleCheck_) {
        timerForIdleCheck_ = new QTimer(this);
        timerForIdleCheck_->setSingleShot(true);
        connect(timerForIdleCheck_, &QTimer::timeout, this, &JQNetworkConnect::onIdleCheck);
        timerForIdleCheck_->start(connectSettings_->idleTimeout);
    }
    JQNetworkDetail::callIfSet(connectSettings_->connectToHostSucceedCallback, "onTcpSocketStateChanged", "connectSettings_->connectToHostSucceedCallback",
                               this);
}

void JQNetworkConnect::onTcpSocketStateChanged()
{
    if (isAbandonTcpSocket_) {
        return;
    }
    if (!tcpSocket_) {
        qCDebug(lcTransport, "%s: %s is null", "onTcpSocketStateChanged", "tcpSocket_");
        return;
    }

    const auto state = tcpSocket_->state();
    if (state == QAbstractSocket::ConnectedState) {
        onConnected();
        return;
    }
    if (state != QAbstractSocket::UnconnectedState) {
        return;
    }

    const auto error = tcpSocket_->error();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
        if (!JQNetworkDetail::callIfSet(connectSettings_->connectToHostErrorCallback, "onTcpSocketStateChanged",
                                        "connectSettings_->connectToHostErrorCallback", this)) {
            return;
        }
        break;
    case QAbstractSocket::RemoteHostClosedError:
        if (!JQNetworkDetail::callIfSet(connectSettings_->remoteHostClosedCallback, "onTcpSocketStateChanged",
                                        "connectSettings_->remoteHostClosedCallback", this)) {
            return;
        }
        break;
    case QAbstractSocket::NetworkError:
        break;
    case QAbstractSocket::UnknownSocketError:
        if (!onceConnectSucceed_) {
            if (!JQNetworkDetail::callIfSet(connectSettings_->connectToHostErrorCallback, "onTcpSocketStateChanged",
                                            "connectSettings_->connectToHostErrorCallback", this)) {
                return;
            }
        }
        break;
    default:
        qCDebug(lcTransport) << "onTcpSocketStateChanged: unknow error:" << error;
        break;
    }

    onReadyToDelete();
}


void JQNetworkConnect::onTcpSocketBytesWritten(qint64 bytes)
{
    waitForSendBytes_ -= bytes;
    alreadyWrittenBytes_ += bytes;
    lastActivityTime_ = nowMs();
}

qint64 JQNetworkConnect::standardReceiveCapacity() const
{
    return JQNetworkPackage::headSize + fileFragmentSize() + 2 * kReadStep;
}

bool JQNetworkConnect::makeReceiveRoom(qint64 wanted)
{
    if (receiveCapacity_ - receiveEnd_ >= wanted) {
        return true;
    }
    const qint64 kept = receiveEnd_ - receiveBegin_;
    if (receiveBegin_ > 0) {
        // What is kept is the start of one package (reads stop near the end
        // of the package they fill), so this moves little.
        std::memmove(receiveBuffer_.get(), receiveBuffer_.get() + receiveBegin_, static_cast<size_t>(kept));
        receiveBegin_ = 0;
        receiveEnd_ = kept;
        if (receiveCapacity_ - receiveEnd_ >= wanted) {
            return true;
        }
    }
    const qint64 standard = standardReceiveCapacity();
    const qint64 needed = kept + wanted;
    qint64 capacity = (needed <= 2 * kReadStep) ? 2 * kReadStep : qMax(needed, standard);
    receiveBufferLease_.reset();
    if (capacity > standard) {
        // Only a package larger than a fragment needs more, and only while it
        // arrives.
        receiveBufferLease_ = leaseReceiveBytes(capacity - standard, 0);
        if (!receiveBufferLease_) {
            return false;
        }
    }
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(capacity)]);
    if (kept > 0) {
        std::memcpy(buffer.get(), receiveBuffer_.get() + receiveBegin_, static_cast<size_t>(kept));
    }
    receiveBuffer_ = std::move(buffer);
    receiveCapacity_ = capacity;
    receiveBegin_ = 0;
    receiveEnd_ = kept;
    return true;
}

qint64 JQNetworkConnect::readFromSocket(char *target, qint64 size)
{
    qint64 got = 0;
    if (tcpSocket_->bytesAvailable() > 0) {
        got = tcpSocket_->read(target, size);
    }
#ifdef Q_OS_UNIX
    else {
        const qintptr descriptor = tcpSocket_->socketDescriptor();
        if (descriptor >= 0 && tcpSocket_->state() == QAbstractSocket::ConnectedState) {
            ssize_t result = 0;
            do {
                result = ::recv(static_cast<int>(descriptor), target, static_cast<size_t>(size), MSG_DONTWAIT);
            } while (result < 0 && errno == EINTR);
            // The end of the stream and errors stay in the socket, which
            // reports them itself.
            got = qMax<qint64>(result, 0);
        }
    }
#endif
    if (got > 0) {
        lastActivityTime_ = nowMs();
    }
    return qMax<qint64>(got, 0);
}

void JQNetworkConnect::onTcpSocketReadyRead()
{
    if (isAbandonTcpSocket_) {
        return;
    }
    if (!tcpSocket_) {
        qCDebug(lcTransport, "%s: %s is null", "onTcpSocketReadyRead", "tcpSocket_");
        return;
    }
    // Keep this connection (and its buffer) alive even if a callback below
    // ends it.
    const auto self = sharedFromThis();
    const qint64 standard = standardReceiveCapacity();
    qint64 left = kMaxBytesPerReadyRead;
    while (!isAbandonTcpSocket_ && left > 0) {
        // Read exactly what a large package arriving at the head of the
        // buffer still needs, so that the read ends where it ends (nothing to
        // move before the next one); small packages a step at a time. The
        // buffer grows beyond a fragment only as a larger package arrives.
        qint64 wanted = kReadStep;
        JQNetworkPackage::View head;
        const qint64 kept = receiveEnd_ - receiveBegin_;
        if (kept >= JQNetworkPackage::headSize && JQNetworkPackage::readHead(receiveBuffer_.get() + receiveBegin_, kept, &head)) {
            const qint64 rest = head.wireSize - kept;
            if (head.wireSize > standard) {
                wanted = qMin(rest, qMax(kept, kReadStep));
            } else if (rest >= kReadStep) {
                wanted = rest;
            }
        }
        if (!makeReceiveRoom(wanted)) {
            return;
        }
        const qint64 got = readFromSocket(receiveBuffer_.get() + receiveEnd_, qMin(wanted, receiveCapacity_ - receiveEnd_));
        if (got <= 0) {
            break;
        }
        receiveEnd_ += got;
        left -= got;
        if (!processReceiveBuffer()) {
            break;
        }
    }
}

JQNetworkConnectSharedPointer JQNetworkConnect::createUnconnected(const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                                                  const RunOnConnectThreadCallback &runOnConnectThreadCallback)
{
    return makeConnect(connectSettings, runOnConnectThreadCallback);
}

void JQNetworkConnect::receiveData(const QByteArray &data)
{
    if (isAbandonTcpSocket_ || data.isEmpty()) {
        return;
    }
    const auto self = sharedFromThis();
    if (!makeReceiveRoom(data.size())) {
        return;
    }
    std::memcpy(receiveBuffer_.get() + receiveEnd_, data.constData(), static_cast<size_t>(data.size()));
    receiveEnd_ += data.size();
    processReceiveBuffer();
}

bool JQNetworkConnect::processReceiveBuffer()
{
    bool goOn = true;
    while (!isAbandonTcpSocket_) {
        const char *start = receiveBuffer_.get() + receiveBegin_;
        const qint64 available = receiveEnd_ - receiveBegin_;
        const qint32 missing = JQNetworkPackage::missingBytesForPackage(start, available);
        if (missing > 0) {
            if (!requestedEarly_) {
                requestEarly(start, available);
            }
            break;
        }
        if (missing < 0) {
            // Resynchronise: drop the byte, and every following byte that
            // cannot start a head either (linear time over garbage).
            const void *next = std::memchr(start + 1, JQNetworkPackage::headMark, static_cast<size_t>(available - 1));
            receiveBegin_ = next ? (static_cast<const char *>(next) - receiveBuffer_.get()) : receiveEnd_;
            requestedEarly_ = false;
            continue;
        }
        JQNetworkPackage::View view;
        JQNetworkPackage::readView(start, available, &view);
        const bool requested = requestedEarly_;
        requestedEarly_ = false;
        // The view points into the buffer, which stays as it is meanwhile.
        goOn = onPackageArrived(view, requested);
        receiveBegin_ += view.wireSize;
        if (!goOn) {
            break;
        }
    }
    if (receiveBegin_ == receiveEnd_) {
        receiveBegin_ = receiveEnd_ = 0;
    }
    // A buffer grown for a large package goes back to its usual size.
    const qint64 standard = standardReceiveCapacity();
    const qint64 kept = receiveEnd_ - receiveBegin_;
    if (receiveCapacity_ > standard && kept <= standard / 2) {
        std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(standard)]);
        std::memcpy(buffer.get(), receiveBuffer_.get() + receiveBegin_, static_cast<size_t>(kept));
        receiveBuffer_ = std::move(buffer);
        receiveCapacity_ = standard;
        receiveBegin_ = 0;
        receiveEnd_ = kept;
        receiveBufferLease_.reset();
    }
    return goOn;
}

void JQNetworkConnect::requestEarly(const char *data, qint64 available)
{
    // Asking for the next fragment as soon as this one's head is in (it is
    // the same request, only sooner) lets the sender cut and send it while
    // this one still arrives.
    JQNetworkPackage::View head;
    if (!JQNetworkPackage::readHead(data, available, &head) || head.metaDataCurrentSize > 0) {
        return;
    }
    if (head.payloadDataEncoding == JQNetworkPackage::CompressedEncoding && head.payloadDataCurrentSize > 0
        && available < (head.payloadData - data) + 4) {
        return; // its length is not in yet
    }
    const qint64 plain = head.plainPayloadDataSize();
    if (plain < 0) {
        return;
    }
    if (head.packageFlag == JQNetworkPackage::DataTransportPackage) {
        const auto entry = receivePayloadPackagePool_.value(head.randomFlag);
        if (!entry || entry->isAbandonPackage() || entry->isCompletePackage()
            || entry->metaDataTotalSize() != head.metaDataTotalSize || entry->payloadDataTotalSize() != head.payloadDataTotalSize
            || entry->metaDataCurrentSize() != entry->metaDataTotalSize()
            || qMax(entry->payloadDataCurrentSize(), 0) + plain >= head.payloadDataTotalSize) {
            return;
        }
    } else if (head.packageFlag == JQNetworkPackage::FileDataTransportPackage) {
        const auto it = receivedFilePackagePool_.constFind(head.randomFlag);
        if (it == receivedFilePackagePool_.constEnd() || it->position + plain >= it->fileSize) {
            return;
        }
        QMutexLocker locker(&mutex_);
        if (pausedFileRequests_.contains(head.randomFlag)) {
            return; // asked for when the receiver resumes
        }
    } else {
        return;
    }
    sendDataRequestToRemote(head.packageFlag, head.randomFlag);
    requestedEarly_ = true;
}

std::shared_ptr<void> JQNetworkConnect::leaseReceiveBytes(qint64 bytes, qint32 randomFlag)
{
    auto lease = JQNetworkReceiveBudget::lease(receiveBudget_, connectSettings_->receiveBudget, bytes);
    if (!lease) {
        qCDebug(lcTransport) << "JQNetworkConnect: refused" << bytes << "bytes of randomFlag" << randomFlag
                             << "(more than this side holds for what it receives); the connection is closed";
        onReadyToDelete();
#ifdef __GLIBC__
        // The allocator would keep what the refused transfers held (large
        // blocks come from its arenas once one was freed): give it back.
        ::malloc_trim(0);
#endif
    }
    return lease;
}

bool JQNetworkConnect::onPackageArrived(const JQNetworkPackage::View &view, bool requested)
{
    const qint32 randomFlag = view.randomFlag;
    const qint64 metaSize = view.plainMetaDataSize();
    const qint64 payloadSize = view.plainPayloadDataSize();
    if (metaSize == -2 || payloadSize == -2) {
        qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: package dropped, randomFlag:" << randomFlag;
        return true;
    }

    if (!view.isComplete()) {
        if (view.packageFlag != JQNetworkPackage::DataTransportPackage) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: unknow packageFlag:" << view.packageFlag;
            return true;
        }
        return onFragmentArrived(view, requested);
    }

    switch (view.packageFlag) {
    case JQNetworkPackage::DataTransportPackage: {
        // Held by the callbacks that get it, counted until they let go.
        const auto lease = leaseReceiveBytes(qMax<qint64>(metaSize, 0) + qMax<qint64>(payloadSize, 0), randomFlag);
        if (!lease) {
            return false;
        }
        const auto package = JQNetworkPackage::fromView(view);
        if (package->isAbandonPackage()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: package dropped, randomFlag:" << randomFlag;
            return true;
        }
        package->holdLease(lease);
        if (!JQNetworkDetail::callIfSet(connectSettings_->packageReceivingCallback, "onTcpSocketReadyRead", "connectSettings_->packageReceivingCallback",
                                        this, randomFlag, 0, package->payloadDataCurrentSize(), package->payloadDataTotalSize())) {
            return false;
        }
        if (connectSettings_->packageReceivingCallback2) {
            connectSettings_->packageReceivingCallback2(this, package, randomFlag, 0, package->payloadDataCurrentSize(), package->payloadDataTotalSize());
        }
        if (isAbandonTcpSocket_) {
            return false;
        }
        onDataTransportPackageReceived(package);
        return true;
    }
    case JQNetworkPackage::FileDataTransportPackage: {
        // Only the metadata is copied: the bytes go to the file straight from
        // the receive buffer.
        const auto package = JQNetworkPackage::fromView(view, false);
        if (package->isAbandonPackage()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: package dropped, randomFlag:" << randomFlag;
            return true;
        }
        const char *data = view.payloadData;
        const qint64 size = qMax<qint64>(payloadSize, 0);
        const bool compressed = view.payloadDataEncoding == JQNetworkPackage::CompressedEncoding && view.payloadDataCurrentSize > 0;
        const bool wanted = static_cast<bool>(connectSettings_->packageReceivingCallback2);
        if (compressed || wanted) {
            // Uncompressed, or copied for a callback that may keep the bytes,
            // into a buffer that is reused while nobody else holds it.
            if (!fragmentBuffer_.isDetached()) {
                fragmentBuffer_ = QByteArray();
            }
            fragmentBufferLease_.reset();
            if (size > standardReceiveCapacity()) {
                fragmentBufferLease_ = leaseReceiveBytes(size, randomFlag);
                if (!fragmentBufferLease_) {
                    return false;
                }
            }
            fragmentBuffer_.resize(0);
            if (compressed) {
                if (!JQNetworkPackage::uncompressAppend(view.payloadData, view.payloadDataCurrentSize, view.payloadDataTotalSize, &fragmentBuffer_)) {
                    qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: package dropped, randomFlag:" << randomFlag;
                    return true;
                }
            } else {
                fragmentBuffer_.append(data, static_cast<int>(size));
            }
            data = fragmentBuffer_.constData();
        }
        if (!JQNetworkDetail::callIfSet(connectSettings_->packageReceivingCallback, "onTcpSocketReadyRead", "connectSettings_->packageReceivingCallback",
                                        this, randomFlag, 0, size, package->payloadDataTotalSize())) {
            return false;
        }
        if (wanted) {
            package->setPayloadData(fragmentBuffer_);
            connectSettings_->packageReceivingCallback2(this, package, randomFlag, 0, size, package->payloadDataTotalSize());
            // Whatever was kept of it stays valid: the buffer is copied before
            // its next use.
            package->clearPayloadData();
        }
        if (isAbandonTcpSocket_) {
            return false;
        }
        onDataTransportPackageReceived(package, data, size, requested);
        if (fragmentBuffer_.size() > standardReceiveCapacity()) {
            fragmentBuffer_ = QByteArray();
            fragmentBufferLease_.reset();
        }
        return true;
    }
    case JQNetworkPackage::DataRequestPackage: {
        auto it = sendPayloadPool_.find(randomFlag);
        if (it == sendPayloadPool_.end()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: no contains randonFlag:" << randomFlag;
            return true;
        }
        const qint64 total = it->payload.size();
        if (it->offset >= total) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: packages is empty:" << randomFlag;
            sendPayloadPool_.erase(it);
            return true;
        }
        const auto fragment = sendPayloadFragment(randomFlag, *it);
        if (it->offset >= total) {
            sendPayloadPool_.erase(it);
        }
        return JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "onTcpSocketReadyRead", "connectSettings_->packageSendingCallback",
                                          this, randomFlag, fragment.first, fragment.second, total);
    }
    case JQNetworkPackage::FileDataRequestPackage: {
        SendingFile sending;
        {
            QMutexLocker locker(&mutex_);
            sending = waitForSendFiles_.value(randomFlag);
        }
        if (!sending.file) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: Not contains file, randomFlag:" << randomFlag;
            return true;
        }
        const qint64 read = sendFileFragment(randomFlag, sending);
        const qint64 position = sending.file->pos();
        const qint64 fileSize = sending.file->size();
        {
            QMutexLocker locker(&mutex_);
            if (sending.file->atEnd() || read == 0) {
                sending.file->close();
                waitForSendFiles_.remove(randomFlag);
            } else {
                waitForSendFiles_[randomFlag] = sending;
            }
        }
        return JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "onTcpSocketReadyRead", "connectSettings_->packageSendingCallback",
                                          this, randomFlag, position - read, read, fileSize);
    }
    default:
        qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: unknow packageFlag (isCompletePackage):" << view.packageFlag;
        return true;
    }
}

bool JQNetworkConnect::onFragmentArrived(const JQNetworkPackage::View &view, bool requested)
{
    const qint32 randomFlag = view.randomFlag;
    if (!connectSettings_->packageReceivingCallback) {
        qCDebug(lcTransport, "%s: %s is null", "onTcpSocketReadyRead", "connectSettings_->packageReceivingCallback");
        return false;
    }

    auto it = receivePayloadPackagePool_.find(randomFlag);
    if (it == receivePayloadPackagePool_.end()) {
        if (receivePayloadPackagePool_.size() + receivedFilePackagePool_.size() >= maxUnfinishedReceives) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: too many unfinished transfers, refused randomFlag:" << randomFlag;
            return true;
        }
        // The whole payload is reserved (and counted) now, so the fragments
        // are joined in place.
        const qint64 reserve = qMax(view.payloadDataTotalSize, 0);
        const auto lease = leaseReceiveBytes(qMax(view.metaDataTotalSize, 0) + reserve, randomFlag);
        if (!lease) {
            return false;
        }
        const auto entry = JQNetworkPackage::startJoin(view, reserve);
        if (entry->isAbandonPackage()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: package dropped, randomFlag:" << randomFlag;
            return true;
        }
        entry->holdLease(lease);
        connectSettings_->packageReceivingCallback(this, randomFlag, 0, entry->payloadDataCurrentSize(), entry->payloadDataTotalSize());
        if (isAbandonTcpSocket_) {
            return false;
        }
        receivePayloadPackagePool_[randomFlag] = entry;
        if (!requested) {
            sendDataRequestToRemote(JQNetworkPackage::DataTransportPackage, randomFlag);
        }
        return true;
    }

    const auto entry = it.value();
    connectSettings_->packageReceivingCallback(this, randomFlag, entry->payloadDataCurrentSize(),
                                               qMax<qint64>(view.plainPayloadDataSize(), 0), view.payloadDataTotalSize);
    if (isAbandonTcpSocket_) {
        return false;
    }
    switch (entry->mixView(view)) {
    case JQNetworkPackage::MixResult::Refused:
        receivePayloadPackagePool_.remove(randomFlag);
        return false;
    case JQNetworkPackage::MixResult::Dropped:
        return true;
    case JQNetworkPackage::MixResult::Joined:
        break;
    }
    if (entry->isCompletePackage()) {
        receivePayloadPackagePool_.remove(randomFlag);
        onDataTransportPackageReceived(entry);
    } else if (!requested) {
        sendDataRequestToRemote(JQNetworkPackage::DataTransportPackage, randomFlag);
    }
    return true;
}

void JQNetworkConnect::onDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package, const char *fileData,
                                                      qint64 fileDataSize, bool requested)
{
    const qint32 randomFlag = package->randomFlag();
    const qint32 ownMin = connectSettings_->ownRandomFlagMin;
    const qint32 ownMax = connectSettings_->ownRandomFlagMax;
    // Both ends of the own range are ours, as in nextRandomFlag().
    const bool startedByUs = ownMin >= 1 && randomFlag >= ownMin && randomFlag <= ownMax;

    if (!startedByUs) {
        switch (package->packageFlag()) {
        case JQNetworkPackage::DataTransportPackage:
            JQNetworkDetail::callIfSet(connectSettings_->packageReceivedCallback, "onDataTransportPackageReceived", "connectSettings_->packageReceivedCallback",
                                       this, package);
            return;
        case JQNetworkPackage::FileDataTransportPackage:
            onFileDataTransportPackageReceived(package, true, fileData, fileDataSize, requested);
            return;
        default:
            qCDebug(lcTransport) << "JQNetworkConnect::onDataTransportPackageReceived: Unknow packageFlag:" << package->packageFlag();
            return;
        }
    }

    if (package->packageFlag() == JQNetworkPackage::FileDataTransportPackage) {
        onFileDataTransportPackageReceived(package, false, fileData, fileDataSize, requested);
    }
    auto it = waitReplyCallbacks_.find(randomFlag);
    if (it == waitReplyCallbacks_.end()) {
        return;
    }
    const auto succeedCallback = it->succeedCallback;
    waitReplyCallbacks_.erase(it);
    if (!succeedCallback) {
        return;
    }
    JQNetworkDetail::callIfSet(connectSettings_->waitReplyPackageSucceedCallback, "onDataTransportPackageReceived", "connectSettings_->waitReplyPackageSucceedCallback",
                               this, package, succeedCallback);
}

bool JQNetworkConnect::onFileDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package, bool callbackOnFinish,
                                                          const char *data, qint64 size, bool requested)
{
#ifdef Q_OS_UNIX
    const qint32 randomFlag = package->randomFlag();
    auto it = receivedFilePackagePool_.find(randomFlag);
    const bool continued = it != receivedFilePackagePool_.end();
    ReceivedFile started;
    ReceivedFile *receivedFile = continued ? &it.value() : &started;

    if (continued) {
        if (receivedFile->position + size > receivedFile->fileSize) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: more data than the declared fileSize, filePath:"
                                 << receivedFile->filePath;
            abortReceivedFile(randomFlag);
            return false;
        }
        if (!writeAll(*receivedFile->descriptor, data, size)) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: write error, filePath:" << receivedFile->filePath;
            abortReceivedFile(randomFlag);
            return false;
        }
        receivedFile->position += size;
    } else {
        const QString peerFileName = package->fileName();
        const QString fileName = safeFileName(peerFileName);
        if (fileName.isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: refused fileName:" << peerFileName.left(200);
            return false;
        }
        const qint64 fileSize = package->fileSize();
        if (!package->containsFileSize() || fileSize < 0 || fileSize < size) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: refused fileSize:" << fileSize;
            return false;
        }
        if (!connectSettings_->filePathProvider) {
            qCDebug(lcTransport, "%s: %s is null", "onFileDataTransportPackageReceived", "connectSettings_->filePathProvider");
            return false;
        }
        const QString filePath = connectSettings_->filePathProvider(this, package, fileName);
        if (filePath.isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: File path is empty, fileName:" << fileName;
            return false;
        }
        if (receivePayloadPackagePool_.size() + receivedFilePackagePool_.size() >= maxUnfinishedReceives) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: too many unfinished transfers, refused:" << filePath;
            return false;
        }

        const QFileInfo fileInfo(filePath);
        const QDir dir = fileInfo.absoluteDir();
        if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: mkpath error, filePath:" << filePath;
            return false;
        }
        const QStorageInfo storage(dir.absolutePath());
        const qint64 reusable = (fileInfo.exists() && !fileInfo.isSymLink()) ? fileInfo.size() : 0;
        if (storage.isValid() && fileSize > storage.bytesAvailable() + reusable) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: not enough disk space for" << fileSize
                                 << "bytes, filePath:" << filePath;
            return false;
        }

        const char *why = nullptr;
        const int descriptor = openReceivedFile(filePath, &why);
        if (descriptor < 0) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: refused," << why << "filePath:" << filePath;
            return false;
        }
        started.descriptor = ownedDescriptor(descriptor);
        started.filePath = filePath;
        started.fileSize = fileSize;
        if (::ftruncate(descriptor, 0) != 0 || ::ftruncate(descriptor, fileSize) != 0) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: File resize error, filePath:" << filePath;
            removeReceivedFile(filePath, descriptor);
            return false;
        }
        package->setReceivedFilePath(filePath);
        if (!writeAll(descriptor, data, size)) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: write error, filePath:" << filePath;
            removeReceivedFile(filePath, descriptor);
            return false;
        }
        package->clearPayloadData();
        started.firstPackage = package;
        started.position = size;
    }

    if (receivedFile->position == receivedFile->fileSize) {
        forgetFileDataRequests(randomFlag);
        const ReceivedFile finished = *receivedFile;
        ::fchmod(*finished.descriptor, receivedFileMode(finished.firstPackage->filePermissions()));
        if (continued) {
            receivedFilePackagePool_.erase(it);
        }
        ::close(*finished.descriptor);
        *finished.descriptor = -1;
        if (callbackOnFinish) {
            return JQNetworkDetail::callIfSet(connectSettings_->packageReceivedCallback, "operator ()", "this->connectSettings_->packageReceivedCallback",
                                              this, finished.firstPackage);
        }
        return true;
    }

    if (!continued) {
        receivedFilePackagePool_[randomFlag] = started;
    }
    if (!requested) {
        sendDataRequestToRemote(JQNetworkPackage::FileDataTransportPackage, randomFlag);
    }
    return false;
#else
    Q_UNUSED(package);
    Q_UNUSED(callbackOnFinish);
    Q_UNUSED(data);
    Q_UNUSED(size);
    Q_UNUSED(requested);
    qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: file transfer needs a Unix system";
    return false;
#endif
}

void JQNetworkConnect::abortReceivedFile(qint32 randomFlag)
{
    forgetFileDataRequests(randomFlag);
    const auto receivedFile = receivedFilePackagePool_.take(randomFlag);
#ifdef Q_OS_UNIX
    if (receivedFile.descriptor && *receivedFile.descriptor >= 0) {
        removeReceivedFile(receivedFile.filePath, *receivedFile.descriptor);
    }
#endif
}

void JQNetworkConnect::onTcpSocketConnectToHostTimeOut()
{
    if (isAbandonTcpSocket_) {
        return;
    }
    if (!timerForConnectToHostTimeOut_) {
        qCDebug(lcTransport, "%s: %s is null", "onTcpSocketConnectToHostTimeOut", "timerForConnectToHostTimeOut_");
        return;
    }
    if (!tcpSocket_) {
        qCDebug(lcTransport, "%s: %s is null", "onTcpSocketConnectToHostTimeOut", "tcpSocket_");
        return;
    }
    JQNetworkDetail::callIfSet(connectSettings_->connectToHostTimeoutCallback, "onTcpSocketConnectToHostTimeOut",
                               "connectSettings_->connectToHostTimeoutCallback", this);
    onReadyToDelete();
}

void JQNetworkConnect::onSendPackageCheck()
{
    if (waitReplyCallbacks_.isEmpty()) {
        if (timerForSendPackageCheck_) {
            timerForSendPackageCheck_->deleteLater();
            timerForSendPackageCheck_ = nullptr;
        }
        return;
    }

    const qint64 now = nowMs();
    while (!waitReplyCallbacks_.isEmpty() && !isAbandonTcpSocket_) {
        auto it = waitReplyCallbacks_.begin();
        if ((now - it->sendTime) <= connectSettings_->replyWaitTime) {
            break;
        }
        const auto failCallback = it->failCallback;
        if (failCallback && !connectSettings_->waitReplyPackageFailCallback) {
            qCDebug(lcTransport, "%s: %s is null", "onSendPackageCheck", "connectSettings_->waitReplyPackageFailCallback");
            break;
        }
        waitReplyCallbacks_.erase(it);
        if (failCallback) {
            connectSettings_->waitReplyPackageFailCallback(this, failCallback);
        }
    }

    if (timerForSendPackageCheck_ && !isAbandonTcpSocket_) {
        if (waitReplyCallbacks_.isEmpty()) {
            timerForSendPackageCheck_->deleteLater();
            timerForSendPackageCheck_ = nullptr;
        } else {
            timerForSendPackageCheck_->start(sendPackageCheckInterval);
        }
    }
}

void JQNetworkConnect::onIdleCheck()
{
    if (isAbandonTcpSocket_ || !timerForIdleCheck_) {
        return;
    }
    const qint64 timeout = connectSettings_->idleTimeout;
    const qint64 idle = nowMs() - lastActivityTime_;
    if (idle >= timeout) {
        qCDebug(lcTransport) << "JQNetworkConnect: nothing sent or received for" << idle << "ms; the connection is closed";
        onReadyToDelete();
        return;
    }
    timerForIdleCheck_->start(static_cast<int>(qMin<qint64>(timeout - idle, std::numeric_limits<int>::max())));
}

void JQNetworkConnect::onReadyToDelete()
{
    if (isAbandonTcpSocket_.exchange(true)) {
        return;
    }

    for (QTimer *timer : {timerForConnectToHostTimeOut_, timerForSendPackageCheck_, timerForIdleCheck_}) {
        if (timer) {
            timer->stop();
        }
    }

    const auto waiting = waitReplyCallbacks_;
    waitReplyCallbacks_.clear();
    for (const auto &entry : waiting) {
        if (entry.failCallback) {
            entry.failCallback(this);
        }
    }

    // What this connection held for its transfers is freed at once.
    sendPayloadPool_.clear();
    receivePayloadPackagePool_.clear();
    fragmentBuffer_ = QByteArray();
    fragmentBufferLease_.reset();
    sendBuffer_ = QByteArray();
    {
        QMutexLocker locker(&mutex_);
        waitForSendFiles_.clear();
    }
    const auto flags = receivedFilePackagePool_.keys();
    for (const auto randomFlag : flags) {
        abortReceivedFile(randomFlag);
    }

    tcpSocket_->close();

    JQNetworkDetail::callIfSet(connectSettings_->readyToDeleteCallback, "onReadyToDelete", "connectSettings_->readyToDeleteCallback", this);
}
