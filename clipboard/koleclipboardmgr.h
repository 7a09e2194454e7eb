#ifndef KOLECLIPBOARDMGR_H
#define KOLECLIPBOARDMGR_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include "clipboard/kclipboardtypes.h"
#include "clipboard/kpastekit_export.h"

namespace platform {
class Clipboard;
class OleClipboard;
}
class KOLEClipboardClient;
class KOLEClipboardMsgServer;
class KOLEPasteKit;

// The clipboard-sharing end point for this computer and one peer: its message
// server, five clients that send to the peer, and the clipboard watcher. Local
// changes go to the peer at once or when sendClipboard() is called (the
// KOLECLipboardType); what the peer sends is put on the local clipboard;
// files of the list this side offered are sent when the peer asks for them.
//
// What this side put on its clipboard from the peer, and a password
// manager's secret, never go to the peer; text and images larger than
// settings.maxItemBytes are not sent.
class KPASTEKIT_EXPORT KOLEClipboardMgr : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KOLEClipboardMgr)

public:
    // clipboard: the clipboard to share (not owned); null: the desktop's.
    // oleClipboard: where the peer's file lists are pasted (not owned); null:
    // the watcher's own (KOLEPasteKit).
    KOLEClipboardMgr(const KOLEClipboardSettings &settings, KOLECLipboardType type, platform::Clipboard *clipboard = nullptr,
                     platform::OleClipboard *oleClipboard = nullptr);
    ~KOLEClipboardMgr() override;

    // Start and stop watching the clipboard and taking the peer's messages;
    // the watcher's beginWatch() / stopWatch() result.
    virtual bool begin();
    virtual bool stop();
    // Send the held change (hold mode) to ip:port, or to the peer; false always.
    virtual bool sendClipboard(QString ip, quint16 port);
    virtual bool sendClipboard();
    // Sends the device array to the message port 33333 of ip; false always.
    virtual bool sendArray(QByteArray data, QString ip);

    // The computers whose messages are acted on: the peer, and with three or
    // more computers those of the mouse's device map.
    void setAllowedSenders(const QStringList &addresses);

    // For diagnosis and tests.
    KOLEClipboardMsgServer *messageServer() const { return msgServer_; }
    KOLEPasteKit *watcher() const { return watcher_; }
    KClipboardFiles announcedFiles() const;

signals:
    void sigLog(QString msg);
    void sigLogWithStatus(bool status, QString msg);
    void sigUpdatArray(QByteArray array);

private:
    KOLEClipboardClient *getFreeClient();

    void onLocalText(const QString &text);
    void onLocalImage(const QImage &image);
    void onLocalFiles(const KClipboardFiles &files);
    void onLocalNotShared();
    void onReceivedText(const QString &text);
    void onReceivedImage(const QImage &image);
    void onReceivedFiles(const KClipboardFiles &files, const QString &fromIP, int port);
    void onRequireFile(const QString &ip, int port, const QString &filePath);
    void sendHeld(KOLEClipboardClient *client);
    bool fitsLimit(qint64 bytes, const char *what);

    const KOLEClipboardSettings settings_;
    KOLEClipboardMsgServer *msgServer_ = nullptr;
    QList<KOLEClipboardClient *> clients_;
    KOLEPasteKit *watcher_ = nullptr;
    bool running_ = false;
    const KOLECLipboardType type_;
    bool sent_ = true;
    int pendingKind_ = 0;
    QString pendingText_;
    QImage pendingImage_;
    QByteArray pendingImagePng_;
    KClipboardFiles pendingFiles_;

    // Read by the file-request handler on a transport thread.
    mutable QMutex announcedMutex_;
    KClipboardFiles announcedFiles_;
    bool runningForRequests_ = false;
};

#endif // KOLECLIPBOARDMGR_H
