#include "clipboard/kpastekit.h"
#include "clipboard/kpastekit_p.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/clipboardlog.h"
#include "platform/clipboard/clipboard.h"

// ---------------------------------------------------------------------------
// KPasteKitPrivate

KPasteKitPrivate::KPasteKitPrivate(platform::Clipboard *clipboard)
    : ownClipboard_(clipboard ? nullptr : platform::createLinuxClipboard())
    , clipboard_(clipboard ? clipboard : ownClipboard_.get())
{
    qRegisterMetaType<KFileInfo>("KFileInfo");
    qRegisterMetaType<KFileInfoList>("KFileInfoList");
    qRegisterMetaType<KClipboardFiles>("KClipboardFiles");
    connect(this, &KPasteKitPrivate::sigSetText, this, &KPasteKitPrivate::onSetText, Qt::QueuedConnection);
    connect(this, &KPasteKitPrivate::sigSetImage, this, &KPasteKitPrivate::onSetImage, Qt::QueuedConnection);
    connect(this, &KPasteKitPrivate::sigSetFiles, this, &KPasteKitPrivate::onSetFiles, Qt::QueuedConnection);
}

KPasteKitPrivate::~KPasteKitPrivate() = default;

bool KPasteKitPrivate::beginWatch()
{
    if (watching) {
        return false;
    }
    watchConnection_ = connect(clipboard_, &platform::Clipboard::changed, this,
                               [this]() { onClipboardChanged(QClipboard::Clipboard); });
    watching = true;
    return true;
}

bool KPasteKitPrivate::stopWatch()
{
    if (!watching) {
        return false;
    }
    disconnect(watchConnection_);
    watching = false;
    return true;
}

bool KPasteKitPrivate::isWatching() const
{
    return watching;
}

void KPasteKitPrivate::setText(const QString &text)
{
    emit sigSetText(text);
}

void KPasteKitPrivate::setImage(const QImage &image, const QByteArray &png)
{
    emit sigSetImage(image, png);
}

void KPasteKitPrivate::setFiles(const KClipboardFiles &files)
{
    emit sigSetFiles(files);
}

void KPasteKitPrivate::triggerClipboardChange()
{
    onClipboardChanged(QClipboard::Clipboard);
}

QByteArray KPasteKitPrivate::encodedImage(const QImage &image) const
{
    QMutexLocker locker(&imageMutex_);
    return (!image.isNull() && image.cacheKey() == lastImageKey_) ? lastImagePng_ : QByteArray();
}

QString KPasteKitPrivate::kindName(Kind kind)
{
    switch (kind) {
    case Text:
        return QStringLiteral("Text");
    case Image:
        return QStringLiteral("Image");
    case Pixmap:
        return QStringLiteral("Pixmap");
    case Files:
        return QStringLiteral("Files");
    case Unknown:
        break;
    }
    return QStringLiteral("Unkown");
}

void KPasteKitPrivate::onClipboardChanged(QClipboard::Mode mode)
{
    Q_UNUSED(mode);   // the system clipboard is read, whatever changed
    const QMimeData *data = clipboard_->mimeData();
    if (!data) {
        qCInfo(lcClipboard).noquote() << "[Info] clipboard data changed is" << kindName(Unknown);
        return;
    }

    if (data->hasFormat(QLatin1String(KClipboardFormats::kFromPeer))) {
        qCInfo(lcClipboard).noquote() << "[Info] clipboard data changed is set by this program: not shared";
        emit sigClipboardNotShared();
        return;
    }
    if (data->data(QLatin1String(KClipboardFormats::kPasswordManagerHint)).trimmed() == "secret") {
        qCInfo(lcClipboard).noquote() << "[Info] clipboard data changed is a password manager's secret: not shared";
        emit sigClipboardNotShared();
        return;
    }

    Kind kind = Unknown;
    QString text;
    QImage image;
    QByteArray png;
    QByteArray uriText;
    if (data->hasFormat(QLatin1String(KClipboardFormats::kUriList))) {
        uriText = data->data(QLatin1String(KClipboardFormats::kUriList));
    } else if (data->hasFormat(QLatin1String(KClipboardFormats::kGnomeCopiedFiles))) {
        uriText = data->data(QLatin1String(KClipboardFormats::kGnomeCopiedFiles));
    }
    const QStringList paths = KClipboardFileList::pathsFromUriText(uriText);
    if (!paths.isEmpty()) {
        kind = Files;
    } else if (data->hasText() && !(text = data->text()).isEmpty()) {
        kind = Text;
    } else if (data->hasFormat(QLatin1String(KClipboardFormats::kPng))) {
        // The owner's own PNG bytes travel as they are; no new encoding.
        png = data->data(QLatin1String(KClipboardFormats::kPng));
        image = QImage::fromData(png, "PNG");
        if (image.isNull()) {
            png.clear();
        } else {
            kind = Image;
        }
    }
    if (kind == Unknown && data->hasImage()) {
        image = qvariant_cast<QImage>(data->imageData());
        kind = image.isNull() ? Unknown : Image;
    }

    switch (kind) {
    case Text:
        lastText = text;
        emit sigClipboardTextChanged(text);
        break;
    case Image:
        lastImage = image;
        {
            QMutexLocker locker(&imageMutex_);
            lastImageKey_ = image.cacheKey();
            lastImagePng_ = png;
        }
        emit sigClipboardImageChanged(image);
        break;
    case Files: {
        KClipboardFiles files;
        if (!KClipboardFileList::build(paths, &files)) {
            qCWarning(lcClipboard).noquote() << "[Error] the copied items hold more than" << KClipboardFileList::kMaxItems
                                             << "files and folders: not shared";
            break;
        }
        lastFiles = files;
        emit sigClipboardFilesChanged(files);
        break;
    }
    case Pixmap:
    case Unknown:
        break;
    }
    qCInfo(lcClipboard).noquote() << "[Info] clipboard data changed is" << kindName(kind);
}

void KPasteKitPrivate::onSetText(QString text)
{
    clipboard_->clear();
    lastText = text;
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QLatin1String(KClipboardFormats::kFromPeer), QByteArrayLiteral("1"));
    clipboard_->setMimeData(data);
}

void KPasteKitPrivate::onSetImage(QImage image, QByteArray png)
{
    clipboard_->clear();
    lastImage = image;
    {
        QMutexLocker locker(&imageMutex_);
        lastImageKey_ = image.cacheKey();
        lastImagePng_ = png;
    }
    auto *data = new QMimeData;
    data->setImageData(image);
    if (!png.isEmpty()) {
        data->setData(QLatin1String(KClipboardFormats::kPng), png);
    }
    data->setData(QLatin1String(KClipboardFormats::kFromPeer), QByteArrayLiteral("1"));
    clipboard_->setMimeData(data);
}

void KPasteKitPrivate::onSetFiles(KClipboardFiles files)
{
    // The plain watcher keeps no file list; remote files reach the clipboard
    // only through the paste operation of the OLE watcher.
    Q_UNUSED(files);
}

// ---------------------------------------------------------------------------
// KPasteKit

KPasteKit::KPasteKit()
    : KPasteKit(new KPasteKitPrivate(nullptr))
{
}

KPasteKit::KPasteKit(platform::Clipboard *clipboard)
    : KPasteKit(new KPasteKitPrivate(clipboard))
{
}

KPasteKit::KPasteKit(KPasteKitPrivate *d)
    : d_ptr(d)
{
    d_ptr->setParent(this);
    connect(d_ptr, &KPasteKitPrivate::sigClipboardTextChanged, this, &KPasteKit::sigClipboardTextChanged);
    connect(d_ptr, &KPasteKitPrivate::sigClipboardImageChanged, this, &KPasteKit::sigClipboardImageChanged);
    connect(d_ptr, &KPasteKitPrivate::sigClipboardFilesChanged, this, &KPasteKit::sigClipboardFilesChanged);
    connect(d_ptr, &KPasteKitPrivate::sigClipboardNotShared, this, &KPasteKit::sigClipboardNotShared);
}

KPasteKit::~KPasteKit() = default;

KPasteKit &KPasteKit::instance()
{
    static KPasteKit watcher;
    return watcher;
}

bool KPasteKit::beginWatch()
{
    return d_ptr->beginWatch();
}

bool KPasteKit::stopWatch()
{
    return d_ptr->stopWatch();
}

bool KPasteKit::isWatching() const
{
    return d_ptr->isWatching();
}

void KPasteKit::setText(const QString &text)
{
    d_ptr->setText(text);
}

void KPasteKit::setImage(const QImage &image)
{
    d_ptr->setImage(image, QByteArray());
}

void KPasteKit::setImage(const QImage &image, const QByteArray &png)
{
    d_ptr->setImage(image, png);
}

void KPasteKit::setFiles(const KClipboardFiles &files)
{
    d_ptr->setFiles(files);
}

void KPasteKit::triggerClipboardChange()
{
    d_ptr->triggerClipboardChange();
}

QByteArray KPasteKit::encodedImage(const QImage &image) const
{
    return d_ptr->encodedImage(image);
}
