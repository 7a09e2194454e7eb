#include "clipboard/koleclipboardmgr.h"

#include <QBuffer>

#include "clipboard/clipboardlog.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardmsgserver.h"
#include "clipboard/kolepastekit.h"

namespace {

constexpr int kClientCount = 5;
// The device array always goes to a peer's message server at this port.
constexpr quint16 kArrayMsgPort = 33333;
// Clipboard text in a log line is cut to this many characters.
constexpr int kMaxLoggedText = 200;

QString loggable(const QString &text)
{
    if (text.size() <= kMaxLoggedText) {
        return text;
    }
    return text.left(kMaxLoggedText) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

KOLEClipboardMgr::KOLEClipboardMgr(const KOLEClipboardSettings &settings, KOLECLipboardType type, platform::Clipboard *clipboard,
                                   platform::OleClipboard *oleClipboard)
    : settings_(settings)
    , type_(type)
{
    msgServer_ = new KOLEClipboardMsgServer(settings);
    for (int i = 0; i < kClientCount; ++i) {
        clients_ << new KOLEClipboardClient(settings);
    }
    watcher_ = new KOLEPasteKit(settings, clipboard, oleClipboard);

    connect(watcher_, &KPasteKit::sigClipboardTextChanged, this, &KOLEClipboardMgr::onLocalText);
    connect(watcher_, &KPasteKit::sigClipboardImageChanged, this, &KOLEClipboardMgr::onLocalImage);
    connect(watcher_, &KPasteKit::sigClipboardFilesChanged, this, &KOLEClipboardMgr::onLocalFiles);
    connect(watcher_, &KPasteKit::sigClipboardNotShared, this, &KOLEClipboardMgr::onLocalNotShared);

    connect(msgServer_, &KOLEClipboardMsgServer::sigSetClipboardToText, this, &KOLEClipboardMgr::onReceivedText);
    connect(msgServer_, &KOLEClipboardMsgServer::sigSetClipboardToImage, this, &KOLEClipboardMgr::onReceivedImage);
    connect(msgServer_, &KOLEClipboardMsgServer::sigSetClipboardToFiles, this, &KOLEClipboardMgr::onReceivedFiles);
    // Runs inside the message server's slot, so the transfer starts before
    // the request is answered.
    connect(msgServer_, &KOLEClipboardMsgServer::sigSendRequireFile, this, &KOLEClipboardMgr::onRequireFile, Qt::DirectConnection);
    connect(msgServer_, &KOLEClipboardMsgServer::sigDeviceArray, this, &KOLEClipboardMgr::sigUpdatArray);

    msgServer_->begin();
}

KOLEClipboardMgr::~KOLEClipboardMgr()
{
    msgServer_->disconnect();
    delete msgServer_;
    watcher_->disconnect();
    delete watcher_;
    for (KOLEClipboardClient *client : qAsConst(clients_)) {
        client->disconnect();
        delete client;
    }
}

bool KOLEClipboardMgr::begin()
{
    running_ = true;
    {
        QMutexLocker locker(&announcedMutex_);
        runningForRequests_ = true;
    }
    return watcher_->beginWatch();
}

bool KOLEClipboardMgr::stop()
{
    running_ = false;
    {
        QMutexLocker locker(&announcedMutex_);
        runningForRequests_ = false;
    }
    return watcher_->stopWatch();
}

void KOLEClipboardMgr::setAllowedSenders(const QStringList &addresses)
{
    msgServer_->setAllowedSenders(addresses);
}

KClipboardFiles KOLEClipboardMgr::announcedFiles() const
{
    QMutexLocker locker(&announcedMutex_);
    return announcedFiles_;
}

KOLEClipboardClient *KOLEClipboardMgr::getFreeClient()
{
    for (KOLEClipboardClient *client : qAsConst(clients_)) {
        if (!client->working()) {
            return client;
        }
    }
    return nullptr;
}

bool KOLEClipboardMgr::fitsLimit(qint64 bytes, const char *what)
{
    if (bytes <= settings_.maxItemBytes) {
        return true;
    }
    qCWarning(lcClipboard).noquote() << "[Error]" << what << "of" << bytes << "bytes not sent: over the limit of"
                                     << settings_.maxItemBytes << "bytes";
    emit sigLog(QStringLiteral("[Error] %1 of %2 bytes not sent: too large").arg(QLatin1String(what)).arg(bytes));
    return false;
}

void KOLEClipboardMgr::onLocalText(const QString &text)
{
    emit sigLog(QStringLiteral("[Send]") + loggable(text));
    if (type_ == KOLECLipboardPushEveryChange) {
        if (KOLEClipboardClient *client = getFreeClient()) {
            if (fitsLimit(text.toUtf8().size(), "text")) {
                client->sendSetClipboardToText(text);
            }
        }
        return;
    }
    pendingText_ = text;
    pendingKind_ = 0;
    sent_ = false;
}

void KOLEClipboardMgr::onLocalImage(const QImage &image)
{
    emit sigLog(QStringLiteral("[Send] Image"));
    const QByteArray png = watcher_->encodedImage(image);
    if (type_ == KOLECLipboardPushEveryChange) {
        if (KOLEClipboardClient *client = getFreeClient()) {
            const QByteArray bytes = png.isEmpty() ? encodePng(image) : png;
            if (fitsLimit(bytes.size(), "image")) {
                client->sendSetClipboardToImageData(bytes);
            }
        }
        return;
    }
    pendingImage_ = image;
    pendingImagePng_ = png;
    pendingKind_ = 1;
    sent_ = false;
}

void KOLEClipboardMgr::onLocalFiles(const KClipboardFiles &files)
{
    // Files pasted from a peer are that peer's, not this computer's: offering
    // them would loop a list through two paste targets.
    for (const KFileInfo &item : files.list) {
        if (watcher_->isInPasteTarget(item.absolutePath())) {
            qCWarning(lcClipboard).noquote() << "[Error] the copied files lie in this program's paste target: not offered to the peer";
            emit sigLog(QStringLiteral("[Error] files from the paste target are not offered"));
            onLocalNotShared();
            return;
        }
    }
    emit sigLog(QStringLiteral("[Send] Files"));
    {
        QMutexLocker locker(&announcedMutex_);
        announcedFiles_ = files;
    }
    msgServer_->setOfferedFiles(files);
    if (type_ == KOLECLipboardPushEveryChange) {
        if (KOLEClipboardClient *client = getFreeClient()) {
            client->sendSetClipboardToFiles(files);
        }
        return;
    }
    pendingFiles_ = files;
    pendingKind_ = 2;
    sent_ = false;
}

void KOLEClipboardMgr::onLocalNotShared()
{
    // The clipboard no longer holds the held change, and what it holds now
    // is not to be sent: nothing is left to push.
    sent_ = true;
    pendingText_.clear();
    pendingImage_ = QImage();
    pendingImagePng_.clear();
    pendingFiles_ = KClipboardFiles();
}

void KOLEClipboardMgr::onReceivedText(const QString &text)
{
    if (!running_) {
        return;
    }
    emit sigLog(QStringLiteral("[receive] ") + loggable(text));
    watcher_->setText(text);
    onLocalNotShared();
}

void KOLEClipboardMgr::onReceivedImage(const QImage &image)
{
    if (!running_) {
        return;
    }
    emit sigLog(QStringLiteral("[receive] image"));
    watcher_->setImage(image, msgServer_->receivedImageData(image));
    onLocalNotShared();
}

void KOLEClipboardMgr::onReceivedFiles(const KClipboardFiles &files, const QString &fromIP, int port)
{
    Q_UNUSED(port);   // the paste side always asks the owner's message server
    if (!running_) {
        return;
    }
    emit sigLog(QStringLiteral("[receive] files"));
    watcher_->updateFileIp(files, fromIP);
    onLocalNotShared();
}

void KOLEClipboardMgr::onRequireFile(const QString &ip, int port, const QString &filePath)
{
    {
        QMutexLocker locker(&announcedMutex_);
        if (!runningForRequests_) {
            return;
        }
    }
    emit sigLog(QStringLiteral("[Send] SendRequireFile ") + ip + QLatin1Char(' ') + QString::number(port) + QLatin1Char(' ') + filePath);
    if (KOLEClipboardClient *client = getFreeClient()) {
        client->sendFile(ip, port, filePath);
    }
}

void KOLEClipboardMgr::sendHeld(KOLEClipboardClient *client)
{
    switch (pendingKind_) {
    case 0:
        if (fitsLimit(pendingText_.toUtf8().size(), "text")) {
            client->sendSetClipboardToText(pendingText_);
        }
        break;
    case 1: {
        const QByteArray bytes = pendingImagePng_.isEmpty() ? encodePng(pendingImage_) : pendingImagePng_;
        if (fitsLimit(bytes.size(), "image")) {
            client->sendSetClipboardToImageData(bytes);
        }
        break;
    }
    case 2:
        client->sendSetClipboardToFiles(pendingFiles_);
        break;
    default:
        break;
    }
}

bool KOLEClipboardMgr::sendClipboard(QString ip, quint16 port)
{
    if (sent_) {
        return false;
    }
    if (KOLEClipboardClient *client = getFreeClient()) {
        // This one message goes to ip; the client keeps the peer as its
        // destination for the next ones.
        client->setHostIP(ip, port);
        sendHeld(client);
        client->setHostIP(settings_.remoteHost, settings_.remoteMsgPort);
    }
    sent_ = true;
    return false;
}

bool KOLEClipboardMgr::sendClipboard()
{
    if (sent_) {
        return false;
    }
    if (KOLEClipboardClient *client = getFreeClient()) {
        sendHeld(client);
    }
    sent_ = true;
    return false;
}

bool KOLEClipboardMgr::sendArray(QByteArray data, QString ip)
{
    if (KOLEClipboardClient *client = getFreeClient()) {
        // With three or more computers ip need not be the clipboard peer:
        // the client goes back to the peer for the next messages.
        client->setHostIP(ip, kArrayMsgPort);
        client->sendSetArrayData(data);
        client->setHostIP(settings_.remoteHost, settings_.remoteMsgPort);
    }
    return false;
}
