#ifndef KOLECLIPBOARDCLIENT_H
#define KOLECLIPBOARDCLIENT_H

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>

#include "clipboard/kclipboardtypes.h"
#include "clipboard/kpastekit_export.h"
#include "transport/jqnetworkfoundation.h"

// Sends one message at a time to the peer's message server (the formats are
// those of KOLEClipboardMsgServer), and files to a peer's file server.
//
// Payload sends return at once: connecting and sending happen on a sender
// thread, so an unreachable peer never blocks the caller. A file transfer
// connects on the calling thread.
class KPASTEKIT_EXPORT KOLEClipboardClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KOLEClipboardClient)

public:
    explicit KOLEClipboardClient(const KOLEClipboardSettings &settings);
    KOLEClipboardClient(QString host, quint16 port);
    ~KOLEClipboardClient() override;

    void setHostIP(QString ip, quint16 port);
    // True while a file transfer started by this client runs.
    bool working();
    KOLEClipboardSettings *getSettings();

    // Each builds one message and starts sending it; true when started.
    bool sendSetClipboardToText(QString text);
    bool sendSetClipboardToImage(QImage image);
    // The same message from PNG bytes at hand (no new encoding).
    bool sendSetClipboardToImageData(const QByteArray &png);
    bool sendSetClipboardToFiles(const KClipboardFiles &files);
    bool sendSetArrayData(QByteArray data);
    bool sendRequireFile(QString filePath);

    bool sendFile(QString filePath);
    bool sendFile(QString host, int port, QString filePath);

    // The folder this side's file server at port writes the peer's files to.
    static QString receiveFolder(quint16 filePort);

private:
    bool sendPayloadData(QString actionFlag, QByteArray payload);
    QVariantMap transByteArrayToMap(QByteArray data);
    // Keeps a transport client alive until its send has ended.
    void keep(const JQNetworkClientSharedPointer &client);
    void release(JQNetworkClient *client);

    mutable QMutex mutex_;
    KOLEClipboardSettings settings_;
    JQNetworkClientSharedPointer client_;
    QHash<JQNetworkClient *, JQNetworkClientSharedPointer> sending_;
    std::atomic<bool> working_{false};
};

#endif // KOLECLIPBOARDCLIENT_H
