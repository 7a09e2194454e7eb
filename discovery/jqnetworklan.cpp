#include "discovery/jqnetworklan.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include "transport/threadpool/jqnetworkthreadpool.h"
#include "discovery/discoverylog.h"

namespace {

// When this library was loaded; part of every node mark summary.
const qint64 kLibraryLoadTime = QDateTime::currentMSecsSinceEpoch();

// Host-only adapters of VMware (VMnet1, VMnet8) and VirtualBox: they never
// reach another computer, so they are neither bound to nor matched against.
const QStringList kVmHardwareAddresses = {
    QStringLiteral("00:50:56:C0:00:01"),
    QStringLiteral("00:50:56:C0:00:08"),
    QStringLiteral("0A:00:27:00:00:1D"),
    QStringLiteral("0A:00:27:00:00:18"),
};

// Link-local range that a machine without a DHCP answer gives itself.
const quint32 kLinkLocalFirst = QHostAddress(QStringLiteral("169.254.1.0")).toIPv4Address();
const quint32 kLinkLocalLast = QHostAddress(QStringLiteral("169.254.254.255")).toIPv4Address();

// The list of LAN address entries of a machine that has no LAN at all.
const QHostAddress kLocalHost(QStringLiteral("127.0.0.1"));
const QHostAddress kAllOnes(QStringLiteral("255.255.255.255"));

// Every twelfth pass (and the first) re-reads the interfaces; every third
// non-first pass makes a new socket, so a network that came up late, or an
// address that changed, is picked up without a restart.
constexpr int kRefreshEntriesEveryPasses = 12;
constexpr int kSetUpSocketEveryPasses = 3;

// Nodes are kept for a few seconds only, but a flood of made-up node marks
// would still grow the table without bound; no real LAN has this many copies
// of the program running.
constexpr int kMaxLanNodes = 1024;

// Malformed datagrams are logged; a datagram may be up to 64 KiB of anything,
// so only its start goes into the log.
constexpr int kLoggedDatagramBytes = 256;

// Pause after the goodbye datagram, so it leaves before the socket is closed.
constexpr unsigned long kOfflineLingerMs = 100;

QByteArray loggable(const QByteArray &datagram)
{
    return datagram.size() > kLoggedDatagramBytes ? datagram.left(kLoggedDatagramBytes) + "..." : datagram;
}

quint32 ipv4(const QHostAddress &address)
{
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? value : 0;
}

// Returns the address the text names when it is an IPv4 address, else null.
QHostAddress parseIpv4(const QJsonValue &value)
{
    if (!value.isString()) {
        return {};
    }
    QHostAddress address;
    if (!address.setAddress(value.toString()) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        return {};
    }
    return address;
}

// Process-wide pools by thread count: every JQNetworkLan of this library with
// the same thread count works in the same threads.
QSharedPointer<JQNetworkThreadPool> takeThreadPool(int threadCount)
{
    static QMutex mutex;
    static QMap<int, QWeakPointer<JQNetworkThreadPool>> pools;
    QMutexLocker locker(&mutex);
    auto pool = pools.value(threadCount).toStrongRef();
    if (!pool) {
        pool.reset(new JQNetworkThreadPool(threadCount));
        pools[threadCount] = pool;
    }
    return pool;
}

} // namespace

JQNetworkLan::JQNetworkLan(const JQNetworkLanSettings &settings, QObject *parent)
    : QObject(parent)
    , settings_(settings)
{
}

JQNetworkLan::~JQNetworkLan()
{
    if (!begun_) {
        return;
    }
    runInLanThread([this]() {
        sendOfflineInThread();
        QThread::msleep(kOfflineLingerMs);

        delete checkLoopTimer_;
        checkLoopTimer_ = nullptr;
        delete udpSocket_;
        udpSocket_ = nullptr;

        QList<JQNetworkLanNode> nodes;
        {
            QMutexLocker locker(&mutex_);
            nodes = availableLanNodes_.values();
            availableLanNodes_.clear();
        }
        for (const auto &node : nodes) {
            if (settings_.lanNodeOfflineCallback) {
                settings_.lanNodeOfflineCallback(node);
            }
        }
    }, true);
    threadPool_.clear();
}

void JQNetworkLan::setHooks(const JQNetworkLanHooks &hooks)
{
    hooks_ = hooks;
}

bool JQNetworkLan::begin()
{
    if (begun_) {
        return false;
    }
    nodeMarkSummary_ = makeNodeMarkSummary();
    threadPool_ = takeThreadPool(settings_.threadCount);

    bool succeed = false;
    threadPool_->waitRun([this, &succeed]() {
        lanThread_ = QThread::currentThread();

        checkLoopTimer_ = new QTimer;
        checkLoopTimer_->setSingleShot(true);
        checkLoopTimer_->setInterval(settings_.checkLoopInterval);
        QObject::connect(checkLoopTimer_, &QTimer::timeout, checkLoopTimer_, [this]() { checkLoop(); });

        succeed = setUpSocket();
        if (succeed) {
            checkLoop();
        } else {
            // Without a pass now the loop would never run, and the set-up it
            // retries every third pass would never come: start it anyway.
            checkLoopTimer_->start();
        }
    }, 0);
    begun_ = true;
    return succeed;
}

void JQNetworkLan::runInLanThread(const std::function<void()> &callback, bool wait)
{
    if (!threadPool_ || QThread::currentThread() == lanThread_) {
        callback();
    } else if (wait) {
        threadPool_->waitRun(callback, 0);
    } else {
        threadPool_->run(callback, 0);
    }
}

qint64 JQNetworkLan::currentTime() const
{
    return hooks_.currentTime ? hooks_.currentTime() : QDateTime::currentMSecsSinceEpoch();
}

QString JQNetworkLan::makeNodeMarkSummary() const
{
    const QString text = QStringLiteral("%1:%2:%3:%4:%5:%6")
                             .arg(kLibraryLoadTime)
                             .arg(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString())
                             .arg(QHostInfo::localHostName())
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(QString::number(reinterpret_cast<quintptr>(this), 16))
                             .arg(settings_.dutyMark);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool JQNetworkLan::isVmHardwareAddress(const QString &hardwareAddress)
{
    return kVmHardwareAddresses.contains(hardwareAddress.toUpper());
}

QList<JQNetworkLanInterface> JQNetworkLan::systemInterfaces()
{
    QList<JQNetworkLanInterface> result;
    for (const auto &interface : QNetworkInterface::allInterfaces()) {
        result.push_back({interface.name(), interface.hardwareAddress(), interface.flags(),
                          interface.addressEntries()});
    }
    return result;
}

QPair<QString, QHostAddress> JQNetworkLan::localBindAddress(const QList<JQNetworkLanInterface> &interfaces)
{
    for (const auto &interface : interfaces) {
        if (isVmHardwareAddress(interface.hardwareAddress)) {
            continue;
        }
        if (!interface.flags.testFlag(QNetworkInterface::IsUp)
            || !interface.flags.testFlag(QNetworkInterface::IsRunning)) {
            continue;
        }
        for (const auto &entry : interface.addressEntries) {
            const auto ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip == kLocalHost) {
                continue;
            }
            const quint32 value = ipv4(ip);
            if (value >= kLinkLocalFirst && value <= kLinkLocalLast) {
                continue;
            }
            return {interface.name, ip};
        }
    }
    return {};
}

QList<JQNetworkLanAddressEntry> JQNetworkLan::lanAddressEntries(const QList<JQNetworkLanInterface> &interfaces)
{
    const QNetworkInterface::InterfaceFlags lanFlags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                       | QNetworkInterface::CanBroadcast
                                                       | QNetworkInterface::CanMulticast;
    QList<JQNetworkLanAddressEntry> result;
    for (const auto &interface : interfaces) {
        if (interface.flags != lanFlags) {
            continue;
        }
        const bool isVm = isVmHardwareAddress(interface.hardwareAddress);
        for (const auto &entry : interface.addressEntries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            const quint32 ip = ipv4(entry.ip());
            const quint32 netmask = ipv4(entry.netmask());
            result.push_back({QHostAddress(ip), QHostAddress(netmask), QHostAddress(ip & netmask), isVm});
        }
    }
    if (result.isEmpty()) {
        result.push_back({kLocalHost, kAllOnes, kAllOnes, false});
    }
    return result;
}

QHostAddress JQNetworkLan::matchAddress(const QList<QHostAddress> &ipList,
                                        const QList<JQNetworkLanAddressEntry> &entries)
{
    for (const auto &address : ipList) {
        const quint32 value = ipv4(address);
        for (const auto &entry : entries) {
            if (entry.isVmAddress) {
                continue;
            }
            if ((value & ipv4(entry.netmask)) == ipv4(entry.ipSegment) || address == kLocalHost) {
                return address;
            }
        }
    }
    return {};
}

bool JQNetworkLan::onlyLocalHost(const QList<JQNetworkLanAddressEntry> &entries)
{
    // Host-only adapters of virtual machines reach no other computer either: a
    // machine that has nothing else has no LAN to announce itself on.
    for (const auto &entry : entries) {
        if (!entry.isVmAddress && entry.ip != kLocalHost) {
            return false;
        }
    }
    return true;
}

bool JQNetworkLan::setUpSocket()
{
    const auto bind = localBindAddress(hooks_.interfaces ? hooks_.interfaces() : systemInterfaces());
    if (hooks_.setUpSocket) {
        return hooks_.setUpSocket(bind.second, bind.first);
    }

    delete udpSocket_;
    udpSocket_ = new QUdpSocket;
    QObject::connect(udpSocket_, &QUdpSocket::readyRead, udpSocket_, [this]() { onUdpSocketReadyRead(); });

    // A Linux socket bound to a unicast address receives no multicast and no
    // broadcast datagrams; so the socket listens on every address and the
    // chosen address picks the interface that joins the group and sends to it.
    const bool bound = udpSocket_->bind(QHostAddress::AnyIPv4, settings_.bindPort,
                                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (!bound) {
        qCWarning(lcLan) << "bind to port" << settings_.bindPort << "failed:" << udpSocket_->errorString();
        return false;
    }
    const auto interface = QNetworkInterface::interfaceFromName(bind.first);
    bool joined = false;
    if (!bind.first.isEmpty() && interface.isValid()) {
        udpSocket_->setMulticastInterface(interface);
        joined = udpSocket_->joinMulticastGroup(settings_.multicastGroupAddress, interface);
    } else {
        joined = udpSocket_->joinMulticastGroup(settings_.multicastGroupAddress);
    }
    if (!joined) {
        qCWarning(lcLan) << "joining" << settings_.multicastGroupAddress.toString() << "failed:"
                         << udpSocket_->errorString();
    }
    return joined;
}

void JQNetworkLan::refreshLanAddressEntries()
{
    lanAddressEntries_ = lanAddressEntries(hooks_.interfaces ? hooks_.interfaces() : systemInterfaces());
}

QList<JQNetworkLanAddressEntry> JQNetworkLan::lanAddressEntries()
{
    QList<JQNetworkLanAddressEntry> result;
    runInLanThread([this, &result]() { result = lanAddressEntries_; }, true);
    return result;
}

void JQNetworkLan::checkLoop()
{
    runInLanThread([this]() {
        ++checkLoopCounter_;
        if (!(checkLoopCounter_ % kRefreshEntriesEveryPasses)) {
            refreshLanAddressEntries();
        }
        if (checkLoopCounter_ && !(checkLoopCounter_ % kSetUpSocketEveryPasses)) {
            setUpSocket();
        }

        const qint64 now = currentTime();
        QList<JQNetworkLanNode> expired;
        {
            QMutexLocker locker(&mutex_);
            for (auto it = availableLanNodes_.begin(); it != availableLanNodes_.end();) {
                if ((now - it->lastActiveTime) >= settings_.lanNodeTimeoutInterval) {
                    expired.push_back(*it);
                    it = availableLanNodes_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto &node : expired) {
            if (settings_.lanNodeOfflineCallback) {
                settings_.lanNodeOfflineCallback(node);
            }
        }
        if (!expired.isEmpty() && settings_.lanNodeListChangedCallback) {
            settings_.lanNodeListChangedCallback();
        }

        sendOnlineInThread();

        if (checkLoopTimer_) {
            checkLoopTimer_->start();
        }
    }, true);
}

void JQNetworkLan::sendOnline()
{
    runInLanThread([this]() { sendOnlineInThread(); }, false);
}

void JQNetworkLan::sendOffline()
{
    runInLanThread([this]() { sendOfflineInThread(); }, false);
}

void JQNetworkLan::sendOfflineInThread()
{
    const auto datagram = makeDatagram(JQNetworkLanDatagram::Kind::Offline);
    send(datagram, settings_.multicastGroupAddress);
    send(datagram, QHostAddress(QHostAddress::Broadcast));
}

void JQNetworkLan::sendOnlineInThread()
{
    if (onlyLocalHost(lanAddressEntries_)) {
        qCDebug(lcLan) << "JQNetworkLan::sendOnline: current lanAddressEntries only contains local host, skip sendOnline";
        return;
    }
    const auto datagram = makeDatagram(JQNetworkLanDatagram::Kind::Online);
    send(datagram, settings_.multicastGroupAddress);
    send(datagram, QHostAddress(QHostAddress::Broadcast));
}

void JQNetworkLan::setAppendData(const QVariant &appendData)
{
    runInLanThread([this, appendData]() { appendData_ = appendData; }, false);
}

QList<JQNetworkLanNode> JQNetworkLan::availableLanNodes()
{
    QMutexLocker locker(&mutex_);
    return availableLanNodes_.values();
}

void JQNetworkLan::clearCallbacks()
{
    runInLanThread([this]() {
        settings_.lanNodeOnlineCallback = nullptr;
        settings_.lanNodeActiveCallback = nullptr;
        settings_.lanNodeOfflineCallback = nullptr;
        settings_.lanNodeListChangedCallback = nullptr;
    }, true);
}

QByteArray JQNetworkLan::makeDatagram(JQNetworkLanDatagram::Kind kind)
{
    using namespace JQNetworkLanDatagram;
    QJsonArray ipList;
    for (const auto &entry : lanAddressEntries_) {
        ipList.append(entry.ip.toString());
    }
    QJsonObject object;
    object.insert(kAppendData, QJsonValue::fromVariant(appendData_));
    object.insert(kDataPackageIndex, ++dataPackageIndex_);
    object.insert(kDutyMark, settings_.dutyMark);
    object.insert(kIpList, ipList);
    object.insert(kNodeMarkSummary, nodeMarkSummary_);
    object.insert(kRequestFeedback, kind == Kind::Online);
    object.insert(kRequestOffline, kind == Kind::Offline);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void JQNetworkLan::send(const QByteArray &datagram, const QHostAddress &address)
{
    if (address.isNull()) {
        return;
    }
    if (hooks_.sendDatagram) {
        hooks_.sendDatagram(datagram, address, settings_.bindPort);
        return;
    }
    if (!udpSocket_) {
        return;
    }
    if (udpSocket_->writeDatagram(datagram, address, settings_.bindPort) != datagram.size()) {
        qCDebug(lcLan) << "sending to" << address.toString() << "failed:" << udpSocket_->errorString();
    }
}

void JQNetworkLan::onUdpSocketReadyRead()
{
    while (udpSocket_ && udpSocket_->hasPendingDatagrams()) {
        const auto datagram = udpSocket_->receiveDatagram();
        onDatagram(datagram.data());
    }
}

void JQNetworkLan::processDatagram(const QByteArray &datagram)
{
    runInLanThread([this, datagram]() { onDatagram(datagram); }, true);
}

void JQNetworkLan::onDatagram(const QByteArray &datagram)
{
    using namespace JQNetworkLanDatagram;
    const auto object = QJsonDocument::fromJson(datagram).object();

    const auto nodeMarkSummary = object.value(kNodeMarkSummary).toString();
    const auto dutyMark = object.value(kDutyMark).toString();
    const auto dataPackageIndex = object.value(kDataPackageIndex).toInt();
    const auto requestOffline = object.value(kRequestOffline).toBool();
    const auto requestFeedback = object.value(kRequestFeedback).toBool();
    const auto appendData = object.value(kAppendData).toVariant();

    if (nodeMarkSummary.isEmpty()) {
        qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data1:" << loggable(datagram);
        return;
    }
    if (!dataPackageIndex) {
        qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data2:" << loggable(datagram);
        return;
    }
    // Entries that are not IPv4 addresses name nothing a reply could go to.
    QList<QHostAddress> ipList;
    for (const auto &value : object.value(kIpList).toArray()) {
        const auto address = parseIpv4(value);
        if (!address.isNull()) {
            ipList.push_back(address);
        }
    }
    if (ipList.isEmpty()) {
        qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data3:" << loggable(datagram);
        return;
    }

    if (requestOffline) {
        JQNetworkLanNode node;
        {
            QMutexLocker locker(&mutex_);
            auto it = availableLanNodes_.find(nodeMarkSummary);
            if (it == availableLanNodes_.end()) {
                return;
            }
            node = *it;
            availableLanNodes_.erase(it);
        }
        if (settings_.lanNodeOfflineCallback) {
            settings_.lanNodeOfflineCallback(node);
        }
        if (settings_.lanNodeListChangedCallback) {
            settings_.lanNodeListChangedCallback();
        }
        return;
    }

    const qint64 now = currentTime();
    JQNetworkLanNode node;
    bool isNew = false;
    bool appendDataChanged = false;
    {
        QMutexLocker locker(&mutex_);
        auto it = availableLanNodes_.find(nodeMarkSummary);
        if (it == availableLanNodes_.end()) {
            if (availableLanNodes_.size() >= kMaxLanNodes) {
                qCWarning(lcLan) << "node table full, ignoring node" << nodeMarkSummary.left(64);
                return;
            }
            node.nodeMarkSummary = nodeMarkSummary;
            node.dutyMark = dutyMark;
            node.dataPackageIndex = dataPackageIndex;
            node.lastActiveTime = now;
            node.ipList = ipList;
            node.appendData = appendData;
            node.matchAddress = matchAddress(ipList, lanAddressEntries_);
            node.isSelf = nodeMarkSummary == nodeMarkSummary_;
            availableLanNodes_.insert(nodeMarkSummary, node);
            isNew = true;
        } else {
            if (dataPackageIndex <= it->dataPackageIndex) {
                return;
            }
            appendDataChanged = it->appendData != appendData;
            it->lastActiveTime = now;
            it->dataPackageIndex = dataPackageIndex;
            it->ipList = ipList;
            it->appendData = appendData;
            it->matchAddress = matchAddress(ipList, lanAddressEntries_);
            node = *it;
        }
    }

    if (isNew) {
        if (settings_.lanNodeOnlineCallback) {
            settings_.lanNodeOnlineCallback(node);
        }
        if (settings_.lanNodeListChangedCallback) {
            settings_.lanNodeListChangedCallback();
        }
        if (requestFeedback && !node.isSelf) {
            const auto feedback = makeDatagram(Kind::Feedback);
            send(feedback, settings_.multicastGroupAddress);
            send(feedback, node.matchAddress);
        }
        return;
    }

    if (settings_.lanNodeActiveCallback) {
        settings_.lanNodeActiveCallback(node);
    }
    if (appendDataChanged) {
        if (settings_.lanNodeOnlineCallback) {
            settings_.lanNodeOnlineCallback(node);
        }
        if (settings_.lanNodeListChangedCallback) {
            settings_.lanNodeListChangedCallback();
        }
    }
}
