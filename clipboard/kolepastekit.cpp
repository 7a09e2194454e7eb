#include "clipboard/kolepastekit.h"
#include "clipboard/kolepastekit_p.h"

#include "clipboard/clipboardlog.h"

// ---------------------------------------------------------------------------
// KOLEPasteKitPrivate

KOLEPasteKitPrivate::KOLEPasteKitPrivate(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard)
    : KPasteKitPrivate(clipboard)
    , settings(settings)
{
}

KOLEPasteKitPrivate::~KOLEPasteKitPrivate() = default;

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

void KOLEPasteKitPrivate::onSetFiles(KClipboardFiles files)
{
    setCurrentFiles(files);
}

bool KOLEPasteKitPrivate::updateFileIp(const KClipboardFiles &files, const QString &ip)
{
    setCurrentFiles(files);
    if (ip.isEmpty()) {
        return false;
    }
    // Placing the list needs a paste target that reads each file from its
    // owner on demand (the file channels and the data object); this build
    // has none, so the list stays only the current file list.
    qCWarning(lcClipboard).noquote() << "[Error] KOLEPasteKitPrivate: no paste target for the files of" << ip
                                     << "- the list of" << files.list.size() << "items is kept, not placed";
    return false;
}

// ---------------------------------------------------------------------------
// KOLEPasteKit

KOLEPasteKit::KOLEPasteKit()
    : KOLEPasteKit(KOLEClipboardSettings{QString(), 0, 0, QString(), 0, 0})
{
}

KOLEPasteKit::KOLEPasteKit(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard)
    : KPasteKit(new KOLEPasteKitPrivate(settings, clipboard))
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
