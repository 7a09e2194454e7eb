#ifndef KPASTEKIT_H
#define KPASTEKIT_H

#include <QImage>
#include <QObject>
#include <QString>

#include "clipboard/kclipboardtypes.h"
#include "clipboard/kpastekit_export.h"

namespace platform {
class Clipboard;
}
class KPasteKitPrivate;

// Watches the local clipboard and reports each change as text, an image or a
// list of files; puts text and images that came from the peer on it.
//
// Lives on the thread that created it and needs that thread's event loop.
// What this object put on the clipboard itself, and what a password manager
// marks as secret, is not reported as a change: it must never go to a peer
// (sigClipboardNotShared tells that such content replaced the clipboard).
class KPASTEKIT_EXPORT KPasteKit : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KPasteKit)

public:
    // Watches the desktop's clipboard.
    KPasteKit();
    // Watches this clipboard instead (not owned; it outlives the watcher).
    explicit KPasteKit(platform::Clipboard *clipboard);
    ~KPasteKit() override;

    // One process-wide watcher, created on first use.
    static KPasteKit &instance();

    // Starts watching; false when already watching.
    virtual bool beginWatch();
    // Stops watching; false when not watching.
    virtual bool stopWatch();
    virtual bool isWatching() const;
    // Put the value on the clipboard, on the watcher's own thread (queued).
    virtual void setText(const QString &text);
    virtual void setImage(const QImage &image);
    virtual void setFiles(const KClipboardFiles &files);
    // Examines the clipboard now, as if it had changed (on the calling thread).
    virtual void triggerClipboardChange();

    // setImage with the image's PNG encoding at hand, which readers then get
    // as it is instead of a new encoding.
    void setImage(const QImage &image, const QByteArray &png);
    // The PNG bytes the clipboard's owner offered for the image last reported
    // (or set), when image is that image; empty otherwise.
    QByteArray encodedImage(const QImage &image) const;

signals:
    void sigClipboardTextChanged(QString text);
    void sigClipboardImageChanged(QImage image);
    void sigClipboardFilesChanged(KClipboardFiles fileList);
    void sigClipboardOleFilesChanged();
    // The clipboard now holds content that is not to be shared (set by this
    // program from the peer, or a password manager's secret).
    void sigClipboardNotShared();

protected:
    KPasteKit(KPasteKitPrivate *d);

    KPasteKitPrivate *const d_ptr;
};

#endif // KPASTEKIT_H
