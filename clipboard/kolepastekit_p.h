#ifndef KOLEPASTEKIT_P_H
#define KOLEPASTEKIT_P_H

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <memory>

#include "clipboard/kpastekit_p.h"

namespace platform {
class OleClipboard;
}
struct KOLEClipboardFileChannel;

class KOLEPasteKitPrivate : public KPasteKitPrivate
{
    Q_OBJECT

public:
    KOLEPasteKitPrivate(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard, platform::OleClipboard *oleClipboard);
    ~KOLEPasteKitPrivate() override;

    // The paste operation: places the list owned by ip on the clipboard.
    bool updateFileIp(const KClipboardFiles &files, const QString &ip);

    KClipboardFiles currentFiles() const;
    void setCurrentFiles(const KClipboardFiles &files);
    bool isInPasteTarget(const QString &path) const;
    platform::OleClipboard *oleClipboard() const { return oleClipboard_; }

    // The file channels; made on first use (a channel whose file server
    // cannot listen is left out).
    const QList<KOLEClipboardFileChannel *> &fileChannels();

    const KOLEClipboardSettings settings;

    static constexpr int kChannelCount = 3;
    static constexpr int kSetClipboardAttempts = 10;
    static constexpr int kSetClipboardRetryMs = 200;

public slots:
    void onSetFiles(KClipboardFiles files) override;

private:
    void onDesktopClipboardChanged();

    // Read by the peer manager's thread and, later, by the paste target's.
    mutable QMutex filesMutex_;
    KClipboardFiles currentFiles_;

    std::unique_ptr<platform::OleClipboard> ownOleClipboard_;
    platform::OleClipboard *oleClipboard_;
    QList<KOLEClipboardFileChannel *> channels_;
    bool channelsMade_ = false;
    // The file URLs this side put on the desktop clipboard for the list held.
    QByteArray placedUriList_;
};

#endif // KOLEPASTEKIT_P_H
