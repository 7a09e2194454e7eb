#include "transport/jqnetworkconnect.h"

#include <QDateTime>
#include <QDir>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <limits>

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

QMutex g_defaultProviderMutex;

} // namespace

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
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0))) {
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
    const auto packages = JQNetworkPackage::createPackagesFromPayloadData(
        targetActionFlag, payloadData, appendData, randomFlag,
        connectSettings_->maxFragmentSize, needCompressionFor(payloadData.size()));
    if (packages.isEmpty()) {
        qCDebug(lcTransport) << "JQNetworkConnect::readySendPayloadData: createPackagesFromPayloadData error";
        return false;
    }
    readySendPackages(randomFlag, packages, succeedCallback, failCallback);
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
    QSharedPointer<QFile> file(new QFile(filePath));
    if (!currentInfo.isFile() || !file->open(QIODevice::ReadOnly)) {
        qCDebug(lcTransport) << "JQNetworkConnect::readySendFileData: file open error, filePath:" << filePath;
        return false;
    }

    const QByteArray fileData = file->read(fileFragmentSize());
    if (!file->atEnd()) {
        QMutexLocker locker(&mutex_);
        waitForSendFiles_[randomFlag] = file;
    }

    const auto package = JQNetworkPackage::createPackageFromFileData(
        targetActionFlag, currentInfo, fileData, appendData, randomFlag, needCompressionFor(fileData.size()));
    readySendPackages(randomFlag, {package}, succeedCallback, failCallback);
    return true;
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

    const auto &firstPackage = packages.first();
    sendPackageToRemote(firstPackage);

    if (succeedCallback || failCallback) {
        waitReplyCallbacks_[randomFlag] = WaitReply{nowMs(), succeedCallback, failCallback};
        if (!timerForSendPackageCheck_ && connectSettings_->sendWaitTime != -1) {
            timerForSendPackageCheck_ = new QTimer(this);
            timerForSendPackageCheck_->setSingleShot(true);
            connect(timerForSendPackageCheck_, &QTimer::timeout, this, &JQNetworkConnect::onSendPackageCheck);
            timerForSendPackageCheck_->start(sendPackageCheckInterval);
        }
    }

    if (packages.size() > 1) {
        sendPayloadPackagePool_[randomFlag] = packages.mid(1);
    }

    JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "readySendPackages", "connectSettings_->packageSendingCallback",
                               this, randomFlag, 0, firstPackage->fragmentLength(), firstPackage->payloadDataTotalSize());
}

void JQNetworkConnect::sendPackageToRemote(const JQNetworkPackageSharedPointer &package)
{
    if (!tcpSocket_->isOpen()) {
        return;
    }
    const QByteArray rawData = package->toRawData();
    waitForSendBytes_ += rawData.size();
    tcpSocket_->write(rawData);
}

void JQNetworkConnect::sendDataRequestToRemote(const JQNetworkPackageSharedPointer &package)
{
    if (!tcpSocket_) {
        qCDebug(lcTransport, "%s: %s is null", "sendDataRequestToRemote", "tcpSocket_");
        return;
    }
    switch (package->packageFlag()) {
    case JQNetworkPackage::DataTransportPackage:
        sendPackageToRemote(JQNetworkPackage::createDataRequestPackage(package->randomFlag()));
        break;
    case JQNetworkPackage::FileDataTransportPackage:
        sendPackageToRemote(JQNetworkPackage::createFileDataRequestPackage(package->randomFlag()));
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
    receiveData(tcpSocket_->readAll());
}

JQNetworkConnectSharedPointer JQNetworkConnect::createUnconnected(const JQNetworkConnectSettingsSharedPointer &connectSettings,
                                                                  const RunOnConnectThreadCallback &runOnConnectThreadCallback)
{
    return makeConnect(connectSettings, runOnConnectThreadCallback);
}

void JQNetworkConnect::receiveData(const QByteArray &data)
{
    if (isAbandonTcpSocket_) {
        return;
    }
    if (receiveBuffer_.isEmpty()) {
        receiveBuffer_ = data;
    } else {
        receiveBuffer_.append(data);
    }

    // Keep the buffer alive even if a callback below ends this connection.
    const auto self = sharedFromThis();
    qint64 offset = 0;
    while (!isAbandonTcpSocket_) {
        const char *start = receiveBuffer_.constData() + offset;
        const qint64 available = receiveBuffer_.size() - offset;
        const qint32 missing = JQNetworkPackage::missingBytesForPackage(start, available);
        if (missing > 0) {
            break;
        }
        if (missing < 0) {
            // Resynchronise: drop the byte, and every following byte that
            // cannot start a head either.
            const int next = receiveBuffer_.indexOf(static_cast<char>(JQNetworkPackage::headMark), static_cast<int>(offset + 1));
            offset = (next < 0) ? receiveBuffer_.size() : next;
            continue;
        }

        qint64 consumed = 0;
        const auto package = JQNetworkPackage::takePackage(start, available, &consumed);
        offset += consumed;
        if (package->isAbandonPackage()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: package dropped, randomFlag:" << package->randomFlag();
            continue;
        }
        if (!onPackageTaken(package)) {
            break;
        }
    }
    receiveBuffer_.remove(0, static_cast<int>(offset));
}

bool JQNetworkConnect::onPackageTaken(const JQNetworkPackageSharedPointer &package)
{
    const qint32 randomFlag = package->randomFlag();

    if (!package->isCompletePackage()) {
        if (package->packageFlag() != JQNetworkPackage::DataTransportPackage) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: unknow packageFlag:" << package->packageFlag();
            return true;
        }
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
            connectSettings_->packageReceivingCallback(this, randomFlag, 0, package->payloadDataCurrentSize(), package->payloadDataTotalSize());
            if (isAbandonTcpSocket_) {
                return false;
            }
            receivePayloadPackagePool_[randomFlag] = package;
            sendDataRequestToRemote(package);
            return true;
        }

        const auto entry = it.value();
        connectSettings_->packageReceivingCallback(this, randomFlag, entry->payloadDataCurrentSize(),
                                                   package->payloadDataCurrentSize(), package->payloadDataTotalSize());
        if (isAbandonTcpSocket_) {
            return false;
        }
        if (!entry->mixPackage(package)) {
            receivePayloadPackagePool_.remove(randomFlag);
            return false;
        }
        if (entry->isCompletePackage()) {
            receivePayloadPackagePool_.remove(randomFlag);
            onDataTransportPackageReceived(entry);
        } else {
            sendDataRequestToRemote(entry);
        }
        return true;
    }

    switch (package->packageFlag()) {
    case JQNetworkPackage::DataTransportPackage:
    case JQNetworkPackage::FileDataTransportPackage: {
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
    case JQNetworkPackage::DataRequestPackage: {
        auto it = sendPayloadPackagePool_.find(randomFlag);
        if (it == sendPayloadPackagePool_.end()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: no contains randonFlag:" << randomFlag;
            return true;
        }
        if (it->isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: packages is empty:" << randomFlag;
            sendPayloadPackagePool_.erase(it);
            return true;
        }
        const auto nextPackage = it->takeFirst();
        if (it->isEmpty()) {
            sendPayloadPackagePool_.erase(it);
        }
        sendPackageToRemote(nextPackage);
        return JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "onTcpSocketReadyRead", "connectSettings_->packageSendingCallback",
                                          this, randomFlag, nextPackage->fragmentIndex(),
                                          nextPackage->fragmentLength(), nextPackage->payloadDataTotalSize());
    }
    case JQNetworkPackage::FileDataRequestPackage: {
        QSharedPointer<QFile> file;
        {
            QMutexLocker locker(&mutex_);
            file = waitForSendFiles_.value(randomFlag);
        }
        if (!file) {
            qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: Not contains file, randomFlag:" << randomFlag;
            return true;
        }
        const QByteArray fileData = file->read(fileFragmentSize());
        const auto nextPackage = JQNetworkPackage::createPackageFromFileData(
            QString(), QFileInfo(), fileData, QVariantMap(), randomFlag, needCompressionFor(fileData.size()));
        sendPackageToRemote(nextPackage);
        const qint64 position = file->pos();
        const qint64 fileSize = file->size();
        if (file->atEnd() || fileData.isEmpty()) {
            file->close();
            QMutexLocker locker(&mutex_);
            waitForSendFiles_.remove(randomFlag);
        }
        return JQNetworkDetail::callIfSet(connectSettings_->packageSendingCallback, "onTcpSocketReadyRead", "connectSettings_->packageSendingCallback",
                                          this, randomFlag, position - fileData.size(), fileData.size(), fileSize);
    }
    default:
        qCDebug(lcTransport) << "JQNetworkConnect::onTcpSocketReadyRead: unknow packageFlag (isCompletePackage):" << package->packageFlag();
        return true;
    }
}

void JQNetworkConnect::onDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package)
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
            onFileDataTransportPackageReceived(package, true);
            return;
        default:
            qCDebug(lcTransport) << "JQNetworkConnect::onDataTransportPackageReceived: Unknow packageFlag:" << package->packageFlag();
            return;
        }
    }

    if (package->packageFlag() == JQNetworkPackage::FileDataTransportPackage) {
        onFileDataTransportPackageReceived(package, false);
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

bool JQNetworkConnect::onFileDataTransportPackageReceived(const JQNetworkPackageSharedPointer &package, bool callbackOnFinish)
{
    const qint32 randomFlag = package->randomFlag();
    ReceivedFile receivedFile;
    const bool continued = receivedFilePackagePool_.contains(randomFlag);

    if (continued) {
        receivedFile = receivedFilePackagePool_.value(randomFlag);
        const QByteArray &payload = package->payloadData();
        if (receivedFile.file->pos() + payload.size() > receivedFile.fileSize) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: more data than the declared fileSize, filePath:"
                                 << receivedFile.file->fileName();
            abortReceivedFile(randomFlag);
            return false;
        }
        if (receivedFile.file->write(payload) != payload.size() || !receivedFile.file->flush()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: write error, filePath:"
                                 << receivedFile.file->fileName();
            abortReceivedFile(randomFlag);
            return false;
        }
        receivedFile.file->waitForBytesWritten(connectSettings_->fileWriteWaitTime);
    } else {
        const QString peerFileName = package->fileName();
        const QString fileName = safeFileName(peerFileName);
        if (fileName.isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: refused fileName:" << peerFileName;
            return false;
        }
        const qint64 fileSize = package->fileSize();
        if (!package->containsFileSize() || fileSize < 0 || fileSize < package->payloadData().size()) {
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
        if (fileInfo.isSymLink() || fileInfo.isDir()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: refused to replace a link or folder, filePath:" << filePath;
            return false;
        }
        const QStorageInfo storage(dir.absolutePath());
        const qint64 reusable = fileInfo.exists() ? fileInfo.size() : 0;
        if (storage.isValid() && fileSize > storage.bytesAvailable() + reusable) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: not enough disk space for" << fileSize
                                 << "bytes, filePath:" << filePath;
            return false;
        }

        QSharedPointer<QFile> file(new QFile(filePath));
        if (!file->open(QIODevice::WriteOnly)) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: Open file error, filePath:" << filePath;
            return false;
        }
        if (!file->resize(fileSize)) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: File resize error, filePath:" << filePath;
            file->close();
            file->remove();
            return false;
        }

        package->setReceivedFilePath(filePath);
        const QByteArray &payload = package->payloadData();
        if (file->write(payload) != payload.size() || !file->flush()) {
            qCDebug(lcTransport) << "JQNetworkConnect::onFileDataTransportPackageReceived: write error, filePath:" << filePath;
            file->close();
            file->remove();
            return false;
        }
        file->waitForBytesWritten(connectSettings_->fileWriteWaitTime);
        package->clearPayloadData();

        receivedFile.firstPackage = package;
        receivedFile.file = file;
        receivedFile.fileSize = fileSize;
    }

    if (receivedFile.file->pos() == receivedFile.fileSize) {
        receivedFile.file->setPermissions(safeReceivedFilePermissions(receivedFile.firstPackage->filePermissions()));
        receivedFile.file->close();
        receivedFilePackagePool_.remove(randomFlag);
        if (callbackOnFinish) {
            return JQNetworkDetail::callIfSet(connectSettings_->packageReceivedCallback, "operator ()", "this->connectSettings_->packageReceivedCallback",
                                              this, receivedFile.firstPackage);
        }
        return true;
    }

    if (!continued) {
        receivedFilePackagePool_[randomFlag] = receivedFile;
    }
    sendDataRequestToRemote(package);
    return false;
}

void JQNetworkConnect::abortReceivedFile(qint32 randomFlag)
{
    const auto receivedFile = receivedFilePackagePool_.take(randomFlag);
    if (receivedFile.file) {
        receivedFile.file->close();
        receivedFile.file->remove();
    }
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

void JQNetworkConnect::onReadyToDelete()
{
    if (isAbandonTcpSocket_.exchange(true)) {
        return;
    }

    if (timerForConnectToHostTimeOut_) {
        timerForConnectToHostTimeOut_->stop();
    }
    if (timerForSendPackageCheck_) {
        timerForSendPackageCheck_->stop();
    }

    const auto waiting = waitReplyCallbacks_;
    waitReplyCallbacks_.clear();
    for (const auto &entry : waiting) {
        if (entry.failCallback) {
            entry.failCallback(this);
        }
    }

    sendPayloadPackagePool_.clear();
    receivePayloadPackagePool_.clear();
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
