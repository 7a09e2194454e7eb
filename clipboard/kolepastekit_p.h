#ifndef KOLEPASTEKIT_P_H
#define KOLEPASTEKIT_P_H

#include <QMutex>

#include "clipboard/kpastekit_p.h"

class KOLEPasteKitPrivate : public KPasteKitPrivate
{
    Q_OBJECT

public:
    KOLEPasteKitPrivate(const KOLEClipboardSettings &settings, platform::Clipboard *clipboard);
    ~KOLEPasteKitPrivate() override;

    // The paste operation: places the list owned by ip on the clipboard.
    bool updateFileIp(const KClipboardFiles &files, const QString &ip);

    KClipboardFiles currentFiles() const;
    void setCurrentFiles(const KClipboardFiles &files);

    const KOLEClipboardSettings settings;

public slots:
    void onSetFiles(KClipboardFiles files) override;

private:
    // Read by the peer manager's thread and, later, by the paste target's.
    mutable QMutex filesMutex_;
    KClipboardFiles currentFiles_;
};

#endif // KOLEPASTEKIT_P_H
