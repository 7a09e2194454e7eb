#ifndef KOLECLIPBOARDMSGSERVER_H
#define KOLECLIPBOARDMSGSERVER_H

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include "clipboard/kclipboardfiles.h"
#include "clipboard/kclipboardtypes.h"
#include "clipboard/kpastekit_export.h"
#include "transport/jqnetworkfoundation.h"
#include "transport/jqnetworkprocessor.h"

// The message server of one side of a clipboard connection: listens on this
// computer's address at the message port; each processor slot is one action
// a peer can ask for, and each accepted message becomes one signal.
//
// Messages (the package's targetActionFlag, its payload, the reply):
//   "SetClipboardToText"   {"text":"..."}                      {"message":"","succeed":true}
//   "SetClipboardToImage"  the image as PNG bytes              {"message":"","succeed":true}
//   "SetClipboardToFiles"  {"filePath":<file list>,"ip":"owner address","port":owner file port}
//                                                              {"message":"","succeed":true}
//   "SetDeviceArray"       the device array bytes              {}
//   "requireFile"          {"filePath":"/owner/path","ip":"paster address","port":paster file port}
//                                                              {"message":"","succeed":true}
// JSON is compact (keys in order, no blanks). The file list:
//   {"basePath":"/home/u","list":[{"basePath":"/home/u","dwFileAttributes":"16",
//     "dwReserved0":"0","dwReserved1":"0","fileName":"A","ftCreationTime":"1320...",
//     "ftLastAccessTime":"...","ftLastWriteTime":"...","isDir":true,
//     "nFileSizeHigh":"0","nFileSizeLow":"0","relativePath":""}, ...]}
// with every number as decimal text (times: 100-ns ticks since 1601).
//
// Only computers that share this mouse may set anything: a message from an
// address outside the allowed senders gets {"message":"not allowed","succeed":false},
// changes nothing and is logged at most once a minute per address. Text and
// images larger than maxItemBytes are refused, an image that does not decode
// is dropped, a file list that could name anything outside its folder is
// refused, and a file is served only when it is in the list this side
// offered, and only to the address the request came from.
class KPASTEKIT_EXPORT KOLEClipboardMsgServer : public JQNetworkProcessor
{
    Q_OBJECT
    Q_DISABLE_COPY(KOLEClipboardMsgServer)

public:
    explicit KOLEClipboardMsgServer(const KOLEClipboardSettings &settings);
    ~KOLEClipboardMsgServer() override;

    // Creates and starts the transport server; true when it listens.
    bool begin();
    // The port listened on (the chosen one when localMsgPort is 0); 0 before begin().
    quint16 listenPort() const;

    // The addresses whose messages are acted on; remoteHost at construction.
    void setAllowedSenders(const QStringList &addresses);
    QStringList allowedSenders() const;
    // The file list this side last offered, for "requireFile".
    void setOfferedFiles(const KClipboardFiles &files);
    // The PNG bytes of the image last emitted, when image is that image.
    QByteArray receivedImageData(const QImage &image) const;

signals:
    void sigSetClipboardToText(QString text);
    void sigSetClipboardToImage(QImage image);
    void sigSetClipboardToFiles(KClipboardFiles fileList, QString fromIP, int port);
    void sigDeviceArray(QByteArray array);
    // ip: the address the request came from (not the one it names); filePath:
    // the canonical path of the offered file.
    void sigSendRequireFile(QString ip, int port, QString filePath);

public slots:
    void SetClipboardToText(const QVariantMap &received, QVariantMap &send);
    void SetClipboardToImage(const QByteArray &received, QVariantMap &send);
    void SetClipboardToFiles(const QVariantMap &received, QVariantMap &send);
    void SetDeviceArray(const QByteArray &received, QVariantMap &send);
    void requireFile(const QVariantMap &received, QVariantMap &send);

private:
    void onPackage(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package);
    void rememberSender(const JQNetworkConnectPointer &connect, const QString &host);
    void forgetSender(const JQNetworkConnectPointer &connect);
    // Whether the message being handled comes from an allowed sender; when
    // not, fills the refusal and logs (at most once a minute per sender).
    bool admit(const char *action, QVariantMap &send);
    bool isAllowed(const QString &address) const;

    const KOLEClipboardSettings settings_;
    JQNetworkServerSharedPointer server_;

    mutable QMutex mutex_;
    QSet<QString> allowedSenders_;
    QHash<const void *, QString> senders_;       // connection -> peer address
    QHash<QString, qint64> lastRefusalLog_;      // peer address -> ms since the epoch
    qint64 receivedImageKey_ = 0;
    QByteArray receivedImagePng_;

    KOfferedFiles offeredFiles_;
};

#endif // KOLECLIPBOARDMSGSERVER_H
