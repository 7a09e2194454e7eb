#include "clipboard/kcloudclipboard.h"

#include <QHostAddress>

#include <algorithm>
#include <QtEndian>

#include "clipboard/clipboardlog.h"
#include "clipboard/koleclipboardmgr.h"
#include "discovery/kpeerkit.h"

namespace {

// The discovery library as the facade's node.
class KPeerKitNode final : public KCloudClipboardNode
{
public:
    KPeerKitNode()
    {
        connect(&peers_, &KPeerKit::lanNodeOnlineCallback, this, &KCloudClipboardNode::lanNodeOnlineCallback, Qt::DirectConnection);
        connect(&peers_, &KPeerKit::lanNodeActiveCallback, this, &KCloudClipboardNode::lanNodeActiveCallback, Qt::DirectConnection);
        connect(&peers_, &KPeerKit::lanNodeOfflineCallback, this, &KCloudClipboardNode::lanNodeOfflineCallback, Qt::DirectConnection);
        connect(&peers_, &KPeerKit::lanNodeListChangedCallback, this, &KCloudClipboardNode::lanNodeListChangedCallback,
                Qt::DirectConnection);
    }
    bool begin(const QString &appData) override { return peers_.begin(appData); }
    bool stop() override { return peers_.stop(); }
    void sendOffline() override { peers_.sendOffline(); }
    void setAppData(const QString &appData) override { peers_.setAppData(appData); }
    QList<KLanNode> availableLanNodes() const override { return peers_.availableLanNodes(); }

private:
    KPeerKit peers_;
};

QString addressOf(const KLanNode &node)
{
    if (node.matchAddress.isNull()) {
        return QString();
    }
    bool isV4 = false;
    const quint32 v4 = node.matchAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : node.matchAddress.toString();
}

quint32 hexValue(const QString &text, bool *ok = nullptr)
{
    return text.toUInt(ok, 16);
}

// The six slots of an RF list from its hexadecimal text (24 bytes, six
// 32-bit values in memory order); false when it is shorter.
bool decodeRfList(const QString &hex, uint out[6])
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() < 24) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        out[i] = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
    }
    return true;
}

QString logged(const KLanNode &node)
{
    return QStringLiteral("dutyMark: %1 address: %2 appendData: %3 isSelf: %4")
        .arg(node.dutyMark.left(200), addressOf(node), node.appendData.toString().left(200))
        .arg(node.isSelf);
}

} // namespace

KCloudClipboard &KCloudClipboard::instance()
{
    static KCloudClipboard facade;
    return facade;
}

KCloudClipboard::KCloudClipboard(NodeFactory nodeFactory, ManagerFactory managerFactory, QObject *parent)
    : QObject(parent)
    , nodeFactory_(std::move(nodeFactory))
    , managerFactory_(std::move(managerFactory))
{
    qRegisterMetaType<KLanNode>("KLanNode");
    qRegisterMetaType<uint *>("uint*");
    qRegisterMetaType<QMap<int, QStringList>>("QMap<int,QStringList>");
}

KCloudClipboard::~KCloudClipboard()
{
    if (running_) {
        stop();
    }
    closeOleClipboard();
}

void KCloudClipboard::setUserInfo(QString info)
{
    const QStringList parts = info.split(QLatin1Char('-'));
    if (parts.size() < 3) {
        emit sigMsg(QStringLiteral("[KCloudClipboard] [ERROR] setUserInfo"));
        return;
    }
    groupKey_ = parts.at(0);
    groupKeySet_ = true;
    ownId_ = hexValue(parts.at(1));
    userInfo_ = info;
}

void KCloudClipboard::begin(KOLECLipboardType type)
{
    if (running_) {
        return;
    }
    emit sigMsg(QStringLiteral("[KCloudClipboard] begin"));
    type_ = type;
    node_ = nodeFactory_ ? nodeFactory_() : new KPeerKitNode;
    // The node reports from its own thread; the handlers run on this one.
    connect(node_, &KCloudClipboardNode::lanNodeOnlineCallback, this, &KCloudClipboard::onLanNodeOnline, Qt::QueuedConnection);
    connect(node_, &KCloudClipboardNode::lanNodeOfflineCallback, this, &KCloudClipboard::onLanNodeOffline, Qt::QueuedConnection);
    connect(node_, &KCloudClipboardNode::lanNodeListChangedCallback, this, &KCloudClipboard::onLanNodeListChanged, Qt::QueuedConnection);
    node_->begin(userInfo_);
    running_ = true;
}

void KCloudClipboard::stop()
{
    if (!running_) {
        return;
    }
    emit sigMsg(QStringLiteral("[KCloudClipboard] stop"));
    node_->disconnect(this);
    node_->sendOffline();
    node_->stop();
    delete node_;
    node_ = nullptr;
    closeOleClipboard();
    connected_ = false;
    connectedIp_.clear();
    emit sigConnectChanged(false, QString());
    for (uint &slot : rfList_) {
        slot = 0;
    }
    devices_.clear();
    running_ = false;
}

QString KCloudClipboard::getLocalIp() const
{
    if (!node_) {
        return QString();
    }
    const QList<KLanNode> nodes = node_->availableLanNodes();
    for (const KLanNode &node : nodes) {
        if (node.isSelf) {
            return addressOf(node);
        }
    }
    return QString();
}

bool KCloudClipboard::inNodeList(const QString &ip) const
{
    if (ip.isEmpty() || !node_) {
        return false;
    }
    const QList<KLanNode> nodes = node_->availableLanNodes();
    for (const KLanNode &node : nodes) {
        if (addressOf(node) == ip) {
            return true;
        }
    }
    return false;
}

bool KCloudClipboard::rfListSet() const
{
    for (uint slot : rfList_) {
        if (slot) {
            return true;
        }
    }
    return false;
}

void KCloudClipboard::setBuffer(QString buffer)
{
    const QStringList parts = buffer.split(QLatin1Char('-'));
    if (parts.size() < 2) {
        buffer_ = buffer;
        if (node_) {
            node_->setAppData(buffer);
        }
        return;
    }
    uint list[6] = {0, 0, 0, 0, 0, 0};
    if (decodeRfList(parts.at(0), list)) {
        std::copy(list, list + 6, rfList_);
    }
    buffer_ = buffer;
    if (!connected_ && node_) {
        const QList<KLanNode> nodes = node_->availableLanNodes();
        for (const KLanNode &node : nodes) {
            if (connected_) {
                break;
            }
            const QStringList mark = node.dutyMark.split(QLatin1Char('-'));
            const QString address = addressOf(node);
            if (mark.size() < 3 || address.isEmpty() || node.isSelf) {
                continue;
            }
            bool ok = false;
            const quint32 id = hexValue(mark.at(1), &ok);
            if (!ok || id == ownId_) {
                continue;
            }
            if (std::find(rfList_, rfList_ + 6, id) != rfList_ + 6) {
                beginOleClipboard(address);
            }
        }
    }
    updateAllowedSenders();
    if (node_) {
        node_->setAppData(buffer);
    }
}

bool KCloudClipboard::sendClipboard()
{
    emit sigMsg(QStringLiteral("[KCloudClipboard] sendClipboard"));
    if (!mgr_) {
        return false;
    }
    mgr_->sendClipboard();
    return true;
}

bool KCloudClipboard::sendClipboard(QString ip)
{
    if (!inNodeList(ip)) {
        return false;
    }
    emit sigMsg(QStringLiteral("[KCloudClipboard] sendClipboard"));
    if (!mgr_) {
        return false;
    }
    mgr_->sendClipboard(ip, kMsgPort);
    return true;
}

bool KCloudClipboard::sendArrayData(QByteArray array)
{
    if (!mgr_) {
        return false;
    }
    mgr_->sendArray(array, connectIP_);
    return true;
}

bool KCloudClipboard::startConnect(QString ip)
{
    if (!inNodeList(ip)) {
        return false;
    }
    if (ip == connectedIp_) {
        connected_ = true;
        emit sigConnectChanged(true, connectedIp_);
        return false;
    }
    beginOleClipboard(ip);
    return false;
}

bool KCloudClipboard::updateFileIP(QString ip)
{
    if (ip.isEmpty()) {
        return false;
    }
    if (inNodeList(ip) && mgr_) {
        qCInfo(lcClipboard).noquote() << "KCloudClipboard::updateFileIP:" << ip;
    }
    return false;
}

void KCloudClipboard::onLanNodeOnline(const KLanNode &node)
{
    const QString address = addressOf(node);
    qCInfo(lcClipboard).noquote() << "[KCloudClipboard] [Info] lanNodeOnlineCallback:";
    emit sigMsg(QStringLiteral("[KCloudClipboard] [Info] lanNodeOnlineCallback: connectIP:") + address);
    emit sigMsg(QStringLiteral("[KCloudClipboard] [Info] lanNodeOnlineCallback: appData:") + node.appendData.toString());
    qCInfo(lcClipboard).noquote() << logged(node);

    const QStringList mark = node.dutyMark.split(QLatin1Char('-'));
    if (mark.size() < 2 || !groupKeySet_ || mark.at(0) != groupKey_ || node.isSelf || address.isEmpty()) {
        return;
    }
    const int r = checkMembership(node.appendData.toString(), mark.at(1));
    if (r == 0) {
        return;
    }
    if (r == 2) {
        if (!buffer_.isEmpty()) {
            setBuffer(QString());
        }
        connectIP_ = address;
        updateAllowedSenders();
        emit sigConnectIP(connectIP_);
    }
    if (address == connectedIp_) {
        connected_ = true;
        emit sigConnectChanged(true, connectedIp_);
    } else if (!connected_) {
        beginOleClipboard(address);
    } else {
        emit sigConnectChanged(true, connectedIp_);
    }
}

int KCloudClipboard::checkMembership(const QString &peerAppData, const QString &peerIdHex)
{
    if (!peerAppData.isEmpty()) {
        const QStringList parts = peerAppData.split(QLatin1Char('-'));
        uint peerList[6] = {0, 0, 0, 0, 0, 0};
        if (parts.size() < 2 || !decodeRfList(parts.at(0), peerList)) {
            changeRFbuffer();
            return 0;
        }
        const QByteArray peerArray = QByteArray::fromHex(parts.at(1).toLatin1());
        if (std::find(peerList, peerList + 6, ownId_) != peerList + 6) {
            std::copy(peerList, peerList + 6, rfList_);
            emit sigUpdateRFBuffer(rfList_, peerArray);
            changeRFbuffer();
            return 2;
        }
        changeRFbuffer();
        return 0;
    }
    if (!rfListSet()) {
        changeRFbuffer();
        return 0;
    }
    // The peer publishes no list: it is a partner only when this side's list
    // holds it, so a computer that does not share this mouse never becomes one.
    bool ok = false;
    const quint32 peerId = hexValue(peerIdHex, &ok);
    if (!ok || peerId == 0 || peerId == ownId_ || std::find(rfList_, rfList_ + 6, peerId) == rfList_ + 6) {
        return 0;
    }
    if (peerId == rfList_[0]) {
        changeRFbuffer();
    }
    return 1;
}

void KCloudClipboard::changeRFbuffer()
{
    if (!rfListSet() || !node_) {
        return;
    }
    devices_.clear();
    const QList<KLanNode> nodes = node_->availableLanNodes();
    for (const KLanNode &node : nodes) {
        const QStringList mark = node.dutyMark.split(QLatin1Char('-'));
        const QString address = addressOf(node);
        if (mark.size() < 3 || address.isEmpty()) {
            continue;
        }
        bool ok = false;
        const quint32 id = hexValue(mark.at(1), &ok);
        if (!ok) {
            continue;
        }
        for (int i = 0; i < 6; ++i) {
            if (rfList_[i] == id) {
                devices_.insert(i, QStringList{address, mark.mid(2).join(QLatin1Char('-'))});
                break;
            }
        }
    }
    updateAllowedSenders();
    const QString local = getLocalIp();
    for (auto it = devices_.constBegin(); it != devices_.constEnd(); ++it) {
        if (!local.isEmpty() && it.value().value(0) == local) {
            emit sigUpdateDevice(devices_);
            return;
        }
    }
}

void KCloudClipboard::onLanNodeOffline(const KLanNode &node)
{
    qCInfo(lcClipboard).noquote() << "[KCloudClipboard] [Info] lanNodeOfflineCallback:" << logged(node);
    if (!connectedIp_.isEmpty() && addressOf(node) == connectedIp_) {
        connected_ = false;
        emit sigConnectChanged(false, connectedIp_);
    }
}

void KCloudClipboard::onLanNodeListChanged()
{
    if (node_) {
        const QList<KLanNode> nodes = node_->availableLanNodes();
        for (const KLanNode &node : nodes) {
            qCDebug(lcClipboard).noquote() << "[KCloudClipboard] [Info] node:" << logged(node);
        }
    }
    changeRFbuffer();
}

void KCloudClipboard::beginOleClipboard(const QString &ip)
{
    closeOleClipboard();
    const QString local = getLocalIp();
    emit sigMsg(QStringLiteral("[KCloudClipboard] beginOleClipboard") + local + QLatin1Char(' ') + ip);
    KOLEClipboardSettings settings;
    // Before the node has heard itself this computer's address is unknown:
    // the servers then listen on every address (the allowed senders still
    // decide who is heard).
    settings.localHost = local.isEmpty() ? QStringLiteral("0.0.0.0") : local;
    settings.localMsgPort = kMsgPort;
    settings.localFilePort = kFilePort;
    settings.remoteHost = ip;
    settings.remoteMsgPort = kMsgPort;
    settings.remoteFilePort = kFilePort;
    mgr_ = managerFactory_ ? managerFactory_(settings, type_) : new KOLEClipboardMgr(settings, type_);
    connect(mgr_, &KOLEClipboardMgr::sigLog, this, [this](const QString &msg) { emit sigMsg(QStringLiteral("[KCloudClipboard] [Server]") + msg); });
    connect(mgr_, &KOLEClipboardMgr::sigUpdatArray, this, &KCloudClipboard::sigUpdateArray);
    const bool begun = mgr_->begin();
    emit sigMsg(QStringLiteral("[KCloudClipboard] mMgr->begin %1").arg(begun ? QStringLiteral("true") : QStringLiteral("false")));
    connected_ = true;
    connectedIp_ = ip;
    updateAllowedSenders();
    emit sigConnectChanged(true, ip);
}

void KCloudClipboard::closeOleClipboard()
{
    emit sigMsg(QStringLiteral("[KCloudClipboard] closeOleClipboard"));
    if (!mgr_) {
        return;
    }
    emit sigMsg(QStringLiteral("[KCloudClipboard] mMgr->disconnect"));
    mgr_->disconnect();
    delete mgr_;
    mgr_ = nullptr;
}

void KCloudClipboard::updateAllowedSenders()
{
    if (!mgr_) {
        return;
    }
    // The partner, the computer that holds this one in its slot list, and the
    // computers of the mouse's device map: nobody else sets anything here.
    QStringList allowed;
    if (!connectedIp_.isEmpty()) {
        allowed << connectedIp_;
    }
    if (!connectIP_.isEmpty()) {
        allowed << connectIP_;
    }
    const QString local = getLocalIp();
    for (auto it = devices_.constBegin(); it != devices_.constEnd(); ++it) {
        const QString address = it.value().value(0);
        if (!address.isEmpty() && address != local) {
            allowed << address;
        }
    }
    allowed.removeDuplicates();
    mgr_->setAllowedSenders(allowed);
}
