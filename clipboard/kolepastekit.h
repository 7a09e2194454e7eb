#ifndef KOLEPASTEKIT_H
#define KOLEPASTEKIT_H

#include "clipboard/kpastekit.h"

class KOLEPasteKitPrivate;
struct KOLEClipboardFileChannel;
namespace platform {
class OleClipboard;
}

// The watcher of a clipboard connection: the plain watcher plus what pasting
// the peer's files needs (the file list last received, and the paste
// operation that puts a delayed-rendering file list on the clipboard).
class KPASTEKIT_EXPORT KOLEPasteKit : public KPasteKit
{
    Q_OBJECT
    Q_DISABLE_COPY(KOLEPasteKit)

public:
    KOLEPasteKit();
    // clipboard: the clipboard to share (not owned); null: the desktop's.
    // oleClipboard: where pasted file lists go (not owned); null: the FUSE
    // paste target with the desktop's clipboard, an in-process one otherwise.
    explicit KOLEPasteKit(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard = nullptr,
                          platform::OleClipboard *oleClipboard = nullptr);
    ~KOLEPasteKit() override;

    // Puts the peer's file list (owned by the computer at ip) on the
    // clipboard for a delayed paste; true when it was placed. The list
    // becomes the current file list in any case.
    bool updateFileIp(const KClipboardFiles &files, QString ip);
    // Makes the list the current file list (queued to the watcher's thread).
    void setFiles(const KClipboardFiles &files) override;

    // The last list stored by setFiles or updateFileIp.
    KClipboardFiles currentFiles() const;
    KOLEClipboardSettings settings() const;
    // Whether a local path lies in the paste target's files (never offered
    // to a peer as this computer's own).
    bool isInPasteTarget(const QString &path) const;
    // Local paths of the top-level items of the pasted list held; empty when none.
    QStringList pastedPaths() const;
    // Why files of the peer cannot be pasted here; empty when they can.
    QString filePasteError() const;
    // The three file channels (made on first use); for diagnosis and tests.
    QList<KOLEClipboardFileChannel *> fileChannels() const;

private:
    KOLEPasteKitPrivate *const oleD_;
};

#endif // KOLEPASTEKIT_H
