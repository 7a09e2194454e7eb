#ifndef KPASTEKIT_P_H
#define KPASTEKIT_P_H

#include <QClipboard>
#include <QImage>
#include <QMutex>
#include <QObject>

#include <memory>

#include "clipboard/kclipboardtypes.h"

#include "platform/clipboard/clipboard.h"

// The MIME formats the watcher reads and writes beyond text and images.
namespace KClipboardFormats {
// The file list as file URLs, one per line.
inline const char kUriList[] = "text/uri-list";
// GNOME's and most file managers' copied files: "copy" or "cut", then URLs.
inline const char kGnomeCopiedFiles[] = "x-special/gnome-copied-files";
inline const char kPng[] = "image/png";
// A password manager's mark on an entry that must not leave the computer.
inline const char kPasswordManagerHint[] = "x-kde-passwordManagerHint";
// Marks what this program put on the clipboard for the peer, so that it is
// never sent back.
inline const char kFromPeer[] = "application/x-zb310a-from-peer";
}

class KPasteKitPrivate : public QObject
{
    Q_OBJECT

public:
    enum Kind { Unknown, Text, Image, Pixmap, Files };

    explicit KPasteKitPrivate(platform::Clipboard *clipboard);
    ~KPasteKitPrivate() override;

    virtual bool beginWatch();
    virtual bool stopWatch();
    virtual bool isWatching() const;
    virtual void setText(const QString &text);
    virtual void setImage(const QImage &image, const QByteArray &png);
    virtual void setFiles(const KClipboardFiles &files);
    virtual void triggerClipboardChange();

    QByteArray encodedImage(const QImage &image) const;
    static QString kindName(Kind kind);

    bool watching = false;
    QString lastText;
    QImage lastImage;
    KClipboardFiles lastFiles;

signals:
    void sigClipboardTextChanged(QString text);
    void sigClipboardImageChanged(QImage image);
    void sigClipboardFilesChanged(KClipboardFiles fileList);
    void sigClipboardNotShared();
    void sigSetText(QString text);
    void sigSetImage(QImage image, QByteArray png);
    void sigSetFiles(KClipboardFiles files);

public slots:
    void onClipboardChanged(QClipboard::Mode mode);
    void onSetText(QString text);
    void onSetImage(QImage image, QByteArray png);
    virtual void onSetFiles(KClipboardFiles files);

protected:
    // The desktop's clipboard when none was handed in: a library takes its
    // backends from its user, never from a registry of its own.
    std::unique_ptr<platform::Clipboard> ownClipboard_;
    platform::Clipboard *clipboard_;
    QMetaObject::Connection watchConnection_;

    // The PNG bytes of lastImage, read by other threads (encodedImage).
    mutable QMutex imageMutex_;
    qint64 lastImageKey_ = 0;
    QByteArray lastImagePng_;
};

#endif // KPASTEKIT_P_H
