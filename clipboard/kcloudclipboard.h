#ifndef KCLOUDCLIPBOARD_H
#define KCLOUDCLIPBOARD_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "clipboard/kclipboardtypes.h"
#include "clipboard/kpastekit_export.h"
#include "discovery/klannode.h"

class KOLEClipboardMgr;

// The LAN as the facade sees it: this computer's node and the nodes it hears.
// KPeerKit in the program; a scripted list in tests. Its signals may come
// from any thread.
class KPASTEKIT_EXPORT KCloudClipboardNode : public QObject
{
    Q_OBJECT

public:
    ~KCloudClipboardNode() override = default;
    virtual bool begin(const QString &appData) = 0;
    virtual bool stop() = 0;
    virtual void sendOffline() = 0;
    virtual void setAppData(const QString &appData) = 0;
    virtual QList<KLanNode> availableLanNodes() const = 0;

signals:
    void lanNodeOnlineCallback(KLanNode node);
    void lanNodeActiveCallback(KLanNode node);
    void lanNodeOfflineCallback(KLanNode node);
    void lanNodeListChangedCallback();
};

// The clipboard sharing of this computer: announces it on the LAN, finds the
// partner that shares the mouse (from the mouse's list of host slots) and
// keeps one clipboard connection to it; carries the slot list and the
// device array between the program and the LAN.
//
// Only computers of the mouse's device map and the partner may set anything
// here: the connection's allowed senders follow them.
class KPASTEKIT_EXPORT KCloudClipboard : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KCloudClipboard)

public:
    static KCloudClipboard &instance();

    // For tests and tools: a facade of its own with these makers (null: the
    // real ones).
    using NodeFactory = std::function<KCloudClipboardNode *()>;
    using ManagerFactory = std::function<KOLEClipboardMgr *(const KOLEClipboardSettings &, KOLECLipboardType)>;
    explicit KCloudClipboard(NodeFactory nodeFactory = nullptr, ManagerFactory managerFactory = nullptr, QObject *parent = nullptr);
    ~KCloudClipboard() override;

    void setUserInfo(QString info);
    void begin(KOLECLipboardType type);
    void stop();
    bool running() const { return running_; }
    QString userInfo() const { return userInfo_; }
    QString getLocalIp() const;
    void setBuffer(QString buffer);
    bool sendClipboard();
    bool sendClipboard(QString ip);
    bool sendArrayData(QByteArray array);
    bool startConnect(QString ip);
    bool updateFileIP(QString ip);

    // For diagnosis and tests.
    bool isConnected() const { return connected_; }
    QString connectedIp() const { return connectedIp_; }
    QString connectIp() const { return connectIP_; }
    KOLEClipboardMgr *manager() const { return mgr_; }
    QMap<int, QStringList> devices() const { return devices_; }
    const uint *rfList() const { return rfList_; }

    // Ports of a clipboard connection.
    static constexpr quint16 kMsgPort = 33333;
    static constexpr quint16 kFilePort = 34333;

signals:
    void sigConnectChanged(bool isConnected, QString remoteIp);
    void sigMsg(QString msg);
    void sigUpdateArray(QByteArray array);
    void sigUpdateDevice(QMap<int, QStringList> buffer);
    void sigUpdateRFBuffer(uint *buffer, QByteArray array);
    void sigConnectIP(QString ip);

private:
    void onLanNodeOnline(const KLanNode &node);
    void onLanNodeOffline(const KLanNode &node);
    void onLanNodeListChanged();
    int checkMembership(const QString &peerAppData, const QString &peerIdHex);
    void changeRFbuffer();
    void beginOleClipboard(const QString &ip);
    void closeOleClipboard();
    void updateAllowedSenders();
    bool inNodeList(const QString &ip) const;
    bool rfListSet() const;

    NodeFactory nodeFactory_;
    ManagerFactory managerFactory_;
    KOLEClipboardMgr *mgr_ = nullptr;
    KCloudClipboardNode *node_ = nullptr;
    KOLECLipboardType type_ = KOLECLipboardPushEveryChange;
    QString connectedIp_;
    QString connectIP_;
    bool connected_ = false;
    bool running_ = false;
    QString userInfo_;
    QString groupKey_;
    quint32 ownId_ = 0;
    bool groupKeySet_ = false;
    QString buffer_;
    uint rfList_[6] = {0, 0, 0, 0, 0, 0};
    QMap<int, QStringList> devices_;
};

#endif // KCLOUDCLIPBOARD_H
