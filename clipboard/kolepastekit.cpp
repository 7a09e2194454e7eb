#include "clipboard/kolepastekit.h"
#include "clipboard/kolepastekit_p.h"

#include <QMimeData>
#include <QThread>

#include "clipboard/clipboardlog.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardfileserver.h"
#include "clipboard/koleclipboardiobject.h"
#include "platform/clipboard/clipboard.h"
#include "platform/ole/oleclipboard.h"

namespace {
// The peer's message port when the settings name none.
constexpr quint16 kDefaultMsgPort = 33333;
}

// ---------------------------------------------------------------------------
// KOLEPasteKitPrivate

KOLEPasteKitPrivate::KOLEPasteKitPrivate(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard,
                                         platform::OleClipboard *oleClipboard)
    : KPasteKitPrivate(clipboard)
    , settings(settings)
{
    if (oleClipboard) {
        oleClipboard_ = oleClipboard;
    } else {
        // The desktop's clipboard pastes through the file system; a clipboard
        // of this process only keeps its lists in process.
        if (clipboard_->isDesktop()) {
            ownOleClipboard_ = platform::createFuseOleClipboard();
        } else {
            ownOleClipboard_ = std::make_unique<platform::SimOleClipboard>();
        }
        oleClipboard_ = ownOleClipboard_.get();
    }
    connect(clipboard_, &platform::Clipboard::changed, this, &KOLEPasteKitPrivate::onDesktopClipboardChanged);
}

KOLEPasteKitPrivate::~KOLEPasteKitPrivate()
{
    // Reads waiting for a file end now, so that the paste target can let go.
    for (KOLEClipboardFileChannel *channel : qAsConst(channels_)) {
        KOLEClipboardBuffer *buffer = channel->fileServer->getBuffer();
        QMutexLocker locker(&buffer->mutex);
        buffer->failed = true;
        buffer->changed.wakeAll();
    }
    if (oleClipboard_) {
        oleClipboard_->setClipboard(nullptr);
    }
    ownOleClipboard_.reset();
    for (KOLEClipboardFileChannel *channel : qAsConst(channels_)) {
        if (channel->stream) {
            // Still held by a paste target handed in from outside: it must not
            // reach the channel any more.
            channel->stream->channel = nullptr;
        }
        delete channel->fileServer;
        delete channel->client;
        delete channel;
    }
}

KClipboardFiles KOLEPasteKitPrivate::currentFiles() const
{
    QMutexLocker locker(&filesMutex_);
    return currentFiles_;
}

void KOLEPasteKitPrivate::setCurrentFiles(const KClipboardFiles &files)
{
    QMutexLocker locker(&filesMutex_);
    currentFiles_ = files;
}

bool KOLEPasteKitPrivate::isInPasteTarget(const QString &path) const
{
    return oleClipboard_ && oleClipboard_->contains(path);
}

void KOLEPasteKitPrivate::onSetFiles(KClipboardFiles files)
{
    setCurrentFiles(files);
}

const QList<KOLEClipboardFileChannel *> &KOLEPasteKitPrivate::fileChannels()
{
    if (channelsMade_) {
        return channels_;
    }
    channelsMade_ = true;
    for (int i = 0; i < kChannelCount; ++i) {
        KOLEClipboardSettings channelSettings = settings;
        channelSettings.localFilePort = settings.localFilePort ? quint16(settings.localFilePort + i) : 0;
        auto *server = new KOLEClipboardFileServer(channelSettings);
        if (!server->begin()) {
            qCWarning(lcClipboard).noquote() << "[Error] file channel" << i << "not made: port" << channelSettings.localFilePort << "cannot be listened on";
            delete server;
            continue;
        }
        // With no fixed port the owner is told the one chosen.
        channelSettings.localFilePort = server->listenPort();
        auto *channel = new KOLEClipboardFileChannel;
        channel->client = new KOLEClipboardClient(channelSettings);
        channel->fileServer = server;
        channel->index = i;
        channel->settings = channelSettings;
        channels_.append(channel);
    }
    return channels_;
}

bool KOLEPasteKitPrivate::updateFileIp(const KClipboardFiles &files, const QString &ip)
{
    setCurrentFiles(files);
    if (ip.isEmpty()) {
        return false;
    }
    if (!oleClipboard_->isAvailable()) {
        qCWarning(lcClipboard).noquote() << "[Error] the files of" << ip << "cannot be pasted here:" << oleClipboard_->lastError();
        return false;
    }
    KOLEClipboardIStream *stream = nullptr;
    KOLEClipboardIObject *object = KOLEClipboardFormats::buildDataObject(files, &stream);
    if (!object) {
        qCWarning(lcClipboard).noquote() << "[Error] the file list of" << ip << "cannot be described for pasting";
        return false;
    }
    KOLEClipboardFileChannel *channel = nullptr;
    for (KOLEClipboardFileChannel *candidate : fileChannels()) {
        if (!candidate->busy) {
            channel = candidate;
            break;
        }
    }
    if (!channel) {
        qCWarning(lcClipboard).noquote() << "[Error] no free file channel for the files of" << ip << "(three pastes in use)";
        object->Release();
        return false;
    }
    channel->client->setHostIP(ip, settings.remoteMsgPort ? settings.remoteMsgPort : kDefaultMsgPort);
    channel->ownerIp = ip;
    channel->stream = stream;
    channel->dataObject = object;
    stream->channel = channel;
    object->stream = stream;
    channel->busy = true;

    if (ole::OleInitialize(nullptr) == ole::S_OK) {
        qCInfo(lcClipboard).noquote() << "OleInitialize";
    } else {
        qCDebug(lcClipboard).noquote() << "[Error]: OleInitialize";
    }
    ole::HRESULT hr = oleClipboard_->setClipboard(object);
    for (int attempt = 1; hr == ole::CLIPBRD_E_CANT_OPEN && attempt < kSetClipboardAttempts; ++attempt) {
        QThread::msleep(kSetClipboardRetryMs);
        hr = oleClipboard_->setClipboard(object);
    }
    const bool placed = hr == ole::S_OK;
    if (placed) {
        QMimeData *data = platform::createFileListMimeData(oleClipboard_->pastedPaths());
        data->setData(QLatin1String(KClipboardFormats::kFromPeer), QByteArrayLiteral("1"));
        placedUriList_ = data->data(QLatin1String(KClipboardFormats::kUriList));
        clipboard_->setMimeData(data);
    } else {
        qCWarning(lcClipboard).noquote() << "[Error] the files of" << ip << "were not placed:" << oleClipboard_->lastError();
    }
    object->Release();
    qCInfo(lcClipboard).noquote() << " KOLEPasteKitPrivate::" << ip;
    return placed;
}

void KOLEPasteKitPrivate::onDesktopClipboardChanged()
{
    if (placedUriList_.isEmpty()) {
        return;
    }
    const QMimeData *data = clipboard_->mimeData();
    if (data && data->data(QLatin1String(KClipboardFormats::kUriList)) == placedUriList_) {
        return;
    }
    // The clipboard has new contents: the pasted list is let go (files of it
    // still open keep reading).
    placedUriList_.clear();
    oleClipboard_->setClipboard(nullptr);
}

// ---------------------------------------------------------------------------
// KOLEPasteKit

KOLEPasteKit::KOLEPasteKit()
    : KOLEPasteKit(KOLEClipboardSettings{QString(), 0, 0, QString(), 0, 0})
{
}

KOLEPasteKit::KOLEPasteKit(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard, platform::OleClipboard *oleClipboard)
    : KPasteKit(new KOLEPasteKitPrivate(settings, clipboard, oleClipboard))
    , oleD_(static_cast<KOLEPasteKitPrivate *>(d_ptr))
{
}

KOLEPasteKit::~KOLEPasteKit() = default;

bool KOLEPasteKit::updateFileIp(const KClipboardFiles &files, QString ip)
{
    return oleD_->updateFileIp(files, ip);
}

void KOLEPasteKit::setFiles(const KClipboardFiles &files)
{
    oleD_->setFiles(files);
}

KClipboardFiles KOLEPasteKit::currentFiles() const
{
    return oleD_->currentFiles();
}

KOLEClipboardSettings KOLEPasteKit::settings() const
{
    return oleD_->settings;
}

bool KOLEPasteKit::isInPasteTarget(const QString &path) const
{
    return oleD_->isInPasteTarget(path);
}

QList<KOLEClipboardFileChannel *> KOLEPasteKit::fileChannels() const
{
    return oleD_->fileChannels();
}

QStringList KOLEPasteKit::pastedPaths() const
{
    return oleD_->oleClipboard()->pastedPaths();
}

QString KOLEPasteKit::filePasteError() const
{
    platform::OleClipboard *target = oleD_->oleClipboard();
    return target->isAvailable() ? QString() : target->lastError();
}
