#include "discovery/kpeerkit.h"

#include <QDebug>

#include "discovery/jqnetworklan.h"
#include "discovery/discoverylog.h"

namespace {

// The values every copy of the program uses, so that they all meet.
const QHostAddress kMulticastGroupAddress(QStringLiteral("228.12.23.34"));
constexpr quint16 kBindPort = 12345;
// A node announces itself every 2 s; one not heard for 7 s (three missed
// announcements) is gone.
constexpr int kCheckLoopInterval = 2000;
constexpr int kLanNodeTimeoutInterval = 7000;
// Discovery is a few small datagrams every couple of seconds: one thread.
constexpr int kThreadCount = 1;

KLanNode toKLanNode(const JQNetworkLanNode &node)
{
    KLanNode result;
    result.nodeMarkSummary = node.nodeMarkSummary;
    result.dutyMark = node.dutyMark;
    result.dataPackageIndex = node.dataPackageIndex;
    result.lastActiveTime = node.lastActiveTime;
    result.ipList = node.ipList;
    result.appendData = node.appendData;
    result.matchAddress = node.matchAddress;
    result.isSelf = node.isSelf;
    return result;
}

} // namespace

KPeerKit::KPeerKit(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<KLanNode>("KLanNode");
}

KPeerKit::~KPeerKit()
{
    if (!jqNetworkLan_) {
        return;
    }
    // The LAN node outlives this object until the event loop deletes it, and
    // says goodbye then: its callbacks must no longer reach this object.
    jqNetworkLan_->disconnect();
    jqNetworkLan_->clearCallbacks();
    jqNetworkLan_->deleteLater();
    jqNetworkLan_ = nullptr;
}

bool KPeerKit::begin(const QString &appData)
{
    if (jqNetworkLan_) {
        return false;
    }

    JQNetworkLanSettings settings;
    settings.dutyMark = appData;
    settings.multicastGroupAddress = kMulticastGroupAddress;
    settings.bindPort = kBindPort;
    settings.checkLoopInterval = kCheckLoopInterval;
    settings.lanNodeTimeoutInterval = kLanNodeTimeoutInterval;
    settings.threadCount = kThreadCount;
    settings.lanNodeOnlineCallback = [this](const JQNetworkLanNode &node) {
        emit lanNodeOnlineCallback(toKLanNode(node));
    };
    settings.lanNodeActiveCallback = [this](const JQNetworkLanNode &node) {
        emit lanNodeActiveCallback(toKLanNode(node));
    };
    settings.lanNodeOfflineCallback = [this](const JQNetworkLanNode &node) {
        emit lanNodeOfflineCallback(toKLanNode(node));
    };
    settings.lanNodeListChangedCallback = [this]() { emit lanNodeListChangedCallback(); };

    jqNetworkLan_ = new JQNetworkLan(settings);
    const bool succeed = jqNetworkLan_->begin();
    qCDebug(lcLan) << "lan begin succeed:" << succeed;
    return succeed;
}

bool KPeerKit::stop()
{
    if (!jqNetworkLan_) {
        return false;
    }
    delete jqNetworkLan_;
    jqNetworkLan_ = nullptr;
    return true;
}

bool KPeerKit::running() const
{
    return jqNetworkLan_ != nullptr;
}

void KPeerKit::sendOnline()
{
    if (jqNetworkLan_) {
        jqNetworkLan_->sendOnline();
    }
}

void KPeerKit::sendOffline()
{
    if (jqNetworkLan_) {
        jqNetworkLan_->sendOffline();
    }
}

void KPeerKit::setAppData(const QString &appData)
{
    if (!jqNetworkLan_) {
        return;
    }
    // Both are posted, in this order, to the LAN thread, which owns the
    // stored data and the socket.
    jqNetworkLan_->setAppendData(QVariant(appData));
    jqNetworkLan_->sendOnline();
}

QList<KLanNode> KPeerKit::availableLanNodes() const
{
    QList<KLanNode> result;
    if (jqNetworkLan_) {
        for (const auto &node : jqNetworkLan_->availableLanNodes()) {
            result.push_back(toKLanNode(node));
        }
    }
    return result;
}
