#include "clipboard/koleclipboardclient.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/clipboardlog.h"
#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"

namespace {

// A file transfer may take long: its end is awaited this long (30 minutes).
constexpr int kFileReplyWaitTime = 1800000;

// Messages leave one after the other, in the order they were made, on one
// thread of their own: connecting may wait for an unreachable peer.
QThreadPool &senderThread()
{
    static QThreadPool *pool = [] {
        auto *threadPool = new QThreadPool;
        threadPool->setMaxThreadCount(1);
        threadPool->setExpiryTimeout(-1);
        return threadPool;
    }();
    return *pool;
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

KOLEClipboardClient::KOLEClipboardClient(const KOLEClipboardSettings &settings)
    : settings_(settings)
{
}

KOLEClipboardClient::KOLEClipboardClient(QString host, quint16 port)
{
    settings_.remoteHost = host;
    settings_.remoteMsgPort = port;
}

KOLEClipboardClient::~KOLEClipboardClient()
{
    QMutexLocker locker(&mutex_);
    sending_.clear();
    client_.clear();
}

void KOLEClipboardClient::setHostIP(QString ip, quint16 port)
{
    QMutexLocker locker(&mutex_);
    settings_.remoteHost = ip;
    settings_.remoteMsgPort = port;
}

bool KOLEClipboardClient::working()
{
    return working_;
}

KOLEClipboardSettings *KOLEClipboardClient::getSettings()
{
    return &settings_;
}

QString KOLEClipboardClient::receiveFolder(quint16 filePort)
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/KClipboardTemp/") + QString::number(filePort);
}

bool KOLEClipboardClient::sendSetClipboardToText(QString text)
{
    return sendPayloadData(QStringLiteral("SetClipboardToText"), compactJson(QJsonObject{{QStringLiteral("text"), text}}));
}

bool KOLEClipboardClient::sendSetClipboardToImage(QImage image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return sendSetClipboardToImageData(png);
}

bool KOLEClipboardClient::sendSetClipboardToImageData(const QByteArray &png)
{
    return sendPayloadData(QStringLiteral("SetClipboardToImage"), png);
}

bool KOLEClipboardClient::sendSetClipboardToFiles(const KClipboardFiles &files)
{
    QString localHost;
    quint16 localFilePort = 0;
    {
        QMutexLocker locker(&mutex_);
        localHost = settings_.localHost;
        localFilePort = settings_.localFilePort;
    }
    QJsonObject object;
    object.insert(QStringLiteral("ip"), localHost);
    object.insert(QStringLiteral("port"), localFilePort);
    object.insert(QStringLiteral("filePath"), KClipboardFileList::toJson(files));
    return sendPayloadData(QStringLiteral("SetClipboardToFiles"), compactJson(object));
}

bool KOLEClipboardClient::sendSetArrayData(QByteArray data)
{
    return sendPayloadData(QStringLiteral("SetDeviceArray"), data);
}

bool KOLEClipboardClient::sendRequireFile(QString filePath)
{
    QString localHost;
    quint16 localFilePort = 0;
    {
        QMutexLocker locker(&mutex_);
        localHost = settings_.localHost;
        localFilePort = settings_.localFilePort;
    }
    // The earlier file of this channel is no longer wanted.
    QDir folder(receiveFolder(localFilePort));
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile::remove(folder.filePath(entry));
    }
    QJsonObject object;
    object.insert(QStringLiteral("ip"), localHost);
    object.insert(QStringLiteral("port"), localFilePort);
    object.insert(QStringLiteral("filePath"), filePath);
    return sendPayloadData(QStringLiteral("requireFile"), compactJson(object));
}

bool KOLEClipboardClient::sendFile(QString filePath)
{
    QString host;
    quint16 port = 0;
    {
        QMutexLocker locker(&mutex_);
        host = settings_.remoteHost;
        port = settings_.remoteFilePort;
    }
    return sendFile(host, port, filePath);
}

bool KOLEClipboardClient::sendFile(QString host, int port, QString filePath)
{
    const auto client = JQNetworkClient::createClient(true);
    client->connectSettings()->replyWaitTime = kFileReplyWaitTime;
    if (!client->begin()) {
        qCWarning(lcClipboard).noquote() << "[Client]" << "client_: begin fail";
        return false;
    }
    keep(client);
    if (!client->waitForCreateConnect(host, quint16(port))) {
        release(client.data());
        return false;
    }
    working_ = true;

    const QPointer<KOLEClipboardClient> self(this);
    JQNetworkClient *const key = client.data();
    const qint32 id = client->sendFileData(
        host, quint16(port), QStringLiteral("sendFile"), QFileInfo(filePath), QVariantMap(),
        [self, key, host, port, filePath](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &) {
            qCInfo(lcClipboard).noquote() << "[Client]" << "[Info] sendFileData" << host << port << filePath;
            if (self) {
                self->working_ = false;
                self->release(key);
            }
        },
        [self, key, host, port, filePath](const JQNetworkConnectPointer &) {
            qCWarning(lcClipboard).noquote() << "[Client]" << "[Error] sendFileData fail" << host << port << filePath;
            if (self) {
                self->working_ = false;
                self->release(key);
            }
        });
    qCInfo(lcClipboard).noquote() << "[Client]" << this << host << port << filePath << "Client: sendFileData reply:" << id;
    if (!id) {
        working_ = false;
        release(key);
    }
    return id != 0;
}

bool KOLEClipboardClient::sendPayloadData(QString actionFlag, QByteArray payload)
{
    const auto client = JQNetworkClient::createClient(false);
    if (!client->begin()) {
        qCWarning(lcClipboard).noquote() << "[Client]" << "client_: begin fail";
        return false;
    }
    QString host;
    quint16 port = 0;
    {
        QMutexLocker locker(&mutex_);
        host = settings_.remoteHost;
        port = settings_.remoteMsgPort;
    }
    keep(client);

    const QPointer<KOLEClipboardClient> self(this);
    JQNetworkClient *const key = client.data();
    auto onReply = [self, key, host, port, actionFlag](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &package) {
        const QVariantMap reply = self ? self->transByteArrayToMap(package->payloadData()) : QVariantMap();
        qCInfo(lcClipboard).noquote() << "[Client]" << "[Info]" << host << port << actionFlag
                                      << reply.value(QStringLiteral("succeed")).toBool()
                                      << reply.value(QStringLiteral("message")).toString();
        if (self) {
            self->release(key);
        }
    };
    auto onFail = [self, key, actionFlag](const JQNetworkConnectPointer &) {
        qCWarning(lcClipboard).noquote() << "[Client]" << "[Error] " + actionFlag;
        if (self) {
            self->release(key);
        }
    };
    senderThread().start([client, host, port, actionFlag, payload, onReply, onFail]() {
        if (!client->sendPayloadData(host, port, actionFlag, payload, QVariantMap(), onReply, onFail)) {
            onFail(JQNetworkConnectPointer());
        }
    });
    return true;
}

QVariantMap KOLEClipboardClient::transByteArrayToMap(QByteArray data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return QVariantMap();
    }
    return document.object().toVariantMap();
}

void KOLEClipboardClient::keep(const JQNetworkClientSharedPointer &client)
{
    QMutexLocker locker(&mutex_);
    client_ = client;
    sending_.insert(client.data(), client);
}

void KOLEClipboardClient::release(JQNetworkClient *client)
{
    // A transport client is never destroyed on one of its own threads: the
    // last reference goes on this object's thread.
    QMetaObject::invokeMethod(this, [this, client]() {
        JQNetworkClientSharedPointer ended;
        QMutexLocker locker(&mutex_);
        ended = sending_.take(client);
        locker.unlock();
        ended.clear();
    }, Qt::QueuedConnection);
}
