#include "discovery/jqnetworklan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QRandomGenerator>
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

// A datagram of a real node is a few hundred bytes; a node whose datagrams
// are far larger holds its place in the table only while there is room.
constexpr int kOrdinaryDatagramBytes = 4 * 1024;

// Malformed datagrams are logged; a datagram may be up to 64 KiB of anything,
// so only its start goes into the log.
constexpr int kLoggedDatagramBytes = 256;

// Pause after the goodbye datagram, so it leaves before the socket is closed.
constexpr unsigned long kOfflineLingerMs = 100;

QByteArray loggable(const QByteArray &datagram)
{
    return datagram.size() > kLoggedDatagramBytes ? datagram.left(kLoggedDatagramBytes) + "..." : datagram;
}

// 32 lowercase hex digits, as every node mark summary is made.
bool isNodeMark(const QString &text)
{
    if (text.size() != 32) {
        return false;
    }
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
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

// The node marks heard in this check-loop pass and the two before it, as
// three Bloom filters of fixed size: whatever the flood, they take 384 KiB,
// and tell a node that keeps announcing itself from a mark made up for one
// datagram. The bit positions come from a hash keyed with a random secret,
// so marks cannot be made up to look heard.
class JQNetworkLan::HeardMarks
{
public:
    HeardMarks()
    {
        key_.resize(16);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key_.data()), 4);
        for (auto &generation : generations_) {
            generation.assign(kWords, 0);
        }
    }

    void nextPass()
    {
        current_ = (current_ + 1) % int(generations_.size());
        std::fill(generations_[size_t(current_)].begin(), generations_[size_t(current_)].end(), 0);
    }

    void add(const QString &mark)
    {
        auto &bits = generations_[size_t(current_)];
        for (const quint32 position : positions(mark)) {
            bits[position / 64] |= quint64(1) << (position % 64);
        }
    }

    // Heard in one of the two passes before this one.
    bool heardBefore(const QString &mark) const
    {
        const auto at = positions(mark);
        for (int generation = 0; generation < int(generations_.size()); ++generation) {
            if (generation == current_) {
                continue;
            }
            const auto &bits = generations_[size_t(generation)];
            if (std::all_of(at.begin(), at.end(),
                            [&](quint32 p) { return bits[p / 64] & (quint64(1) << (p % 64)); })) {
                return true;
            }
        }
        return false;
    }

private:
    // 2^20 bits each: under a flood of 20,000 marks a pass, about 1 made-up
    // mark in 17,000 passes for heard.
    static constexpr quint32 kBits = 1u << 20;
    static constexpr size_t kWords = kBits / 64;

    std::array<quint32, 4> positions(const QString &mark) const
    {
        QCryptographicHash hash(QCryptographicHash::Md5);
        hash.addData(key_);
        hash.addData(mark.toLatin1());
        const QByteArray digest = hash.result();
        std::array<quint32, 4> result;
        for (size_t i = 0; i < result.size(); ++i) {
            quint32 word;
            std::memcpy(&word, digest.constData() + 4 * i, sizeof word);
            result[i] = word & (kBits - 1);
        }
        return result;
    }

    QByteArray key_;
    std::array<std::vector<quint64>, 3> generations_;
    int current_ = 0;
};

JQNetworkLan::JQNetworkLan(const JQNetworkLanSettings &settings, QObject *parent)
    : QObject(parent)
    , settings_(settings)
    , heardMarks_(new HeardMarks)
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
            for (const auto &entry : qAsConst(availableLanNodes_)) {
                nodes.push_back(entry.node);
            }
            availableLanNodes_.clear();
            tableBytes_ = 0;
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
        heardMarks_->nextPass();
        logDroppedSummary();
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
                if ((now - it->node.lastActiveTime) >= settings_.lanNodeTimeoutInterval) {
                    expired.push_back(it->node);
                    tableBytes_ -= it->datagramBytes;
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
    QList<JQNetworkLanNode> nodes;
    nodes.reserve(availableLanNodes_.size());
    for (const auto &entry : qAsConst(availableLanNodes_)) {
        nodes.push_back(entry.node);
    }
    return nodes;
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

bool JQNetworkLan::mayLogDropped()
{
    if (droppedLogLines_ < kMaxDroppedLogLinesPerPass) {
        ++droppedLogLines_;
        return true;
    }
    ++droppedLogLinesLeftOut_;
    return false;
}

void JQNetworkLan::logDroppedSummary()
{
    if (droppedLogLinesLeftOut_) {
        qCWarning(lcLan) << "dropped" << droppedLogLinesLeftOut_ << "more datagrams without a log line each";
    }
    droppedLogLines_ = 0;
    droppedLogLinesLeftOut_ = 0;
}

bool JQNetworkLan::mayAnswerFeedback()
{
    const qint64 now = currentTime();
    if (now - feedbackWindowStart_ >= 1000 || now < feedbackWindowStart_) {
        feedbackWindowStart_ = now;
        feedbacksInWindow_ = 0;
    }
    return feedbacksInWindow_++ < kMaxFeedbacksPerSecond;
}

void JQNetworkLan::refuseNode(const QString &nodeMarkSummary)
{
    if (mayLogDropped()) {
        qCWarning(lcLan) << "node table full, ignoring node" << nodeMarkSummary;
    }
}

void JQNetworkLan::onDatagram(const QByteArray &datagram)
{
    using namespace JQNetworkLanDatagram;
    const auto object = QJsonDocument::fromJson(datagram).object();

    const auto nodeMarkSummary = object.value(kNodeMarkSummary).toString();
    const auto dutyMarkValue = object.value(kDutyMark);
    const auto dutyMark = dutyMarkValue.toString();
    const auto dataPackageIndex = object.value(kDataPackageIndex).toInt();
    const auto requestOffline = object.value(kRequestOffline).toBool();
    const auto requestFeedback = object.value(kRequestFeedback).toBool();

    // The node's identity, as every node makes it.
    if (!isNodeMark(nodeMarkSummary)) {
        if (mayLogDropped()) {
            qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data1:" << loggable(datagram);
        }
        return;
    }
    if (dataPackageIndex <= 0) {
        if (mayLogDropped()) {
            qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data2:" << loggable(datagram);
        }
        return;
    }
    // Entries that are not IPv4 addresses name nothing a reply could go to;
    // no computer has more addresses than are read.
    QList<QHostAddress> ipList;
    const auto ipValues = object.value(kIpList).toArray();
    for (int i = 0; i < ipValues.size() && i < kMaxIpListEntries; ++i) {
        const auto address = parseIpv4(ipValues.at(i));
        if (!address.isNull()) {
            ipList.push_back(address);
        }
    }
    if (ipList.isEmpty()) {
        if (mayLogDropped()) {
            qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data3:" << loggable(datagram);
        }
        return;
    }
    // Its application text: a string, as every node sends it, of a sane length.
    if (!dutyMarkValue.isString() || dutyMark.size() > kMaxDutyMarkChars) {
        if (mayLogDropped()) {
            qCDebug(lcLan) << "JQNetworkLan::onUdpSocketReadyRead: error data1:" << loggable(datagram);
        }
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
            node = it->node;
            tableBytes_ -= it->datagramBytes;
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

    const bool heardBefore = heardMarks_->heardBefore(nodeMarkSummary);
    heardMarks_->add(nodeMarkSummary);

    const qint64 now = currentTime();
    const int datagramBytes = datagram.size();
    JQNetworkLanNode node;
    QList<JQNetworkLanNode> displaced;
    bool isNew = false;
    bool appendDataChanged = false;
    {
        QMutexLocker locker(&mutex_);

        // Makes room for bytes more, evicting the nodes whose place is not
        // protected: first those not heard a second time (oldest first), then
        // those silent for half the time-out (stalest first), then those with
        // outsized datagrams (largest first). Nothing is evicted when that
        // would not make enough room.
        const auto makeRoom = [&](qint64 bytes, int nodes, const QString &keep) {
            const qint64 bytesOver = tableBytes_ + bytes - kMaxLanNodeBytes;
            const int nodesOver = availableLanNodes_.size() + nodes - kMaxLanNodes;
            if (bytesOver <= 0 && nodesOver <= 0) {
                return true;
            }
            struct Candidate
            {
                int tier;
                qint64 order;
                QString mark;
                int bytes;
            };
            std::vector<Candidate> candidates;
            for (auto it = availableLanNodes_.cbegin(); it != availableLanNodes_.cend(); ++it) {
                if (it.key() == keep) {
                    continue;
                }
                const qint64 silent = now - it->node.lastActiveTime;
                if (!it->announcedAgain) {
                    candidates.push_back({0, it->node.lastActiveTime, it.key(), it->datagramBytes});
                } else if (silent * 2 >= settings_.lanNodeTimeoutInterval) {
                    candidates.push_back({1, it->node.lastActiveTime, it.key(), it->datagramBytes});
                } else if (it->datagramBytes > kOrdinaryDatagramBytes) {
                    candidates.push_back({2, -qint64(it->datagramBytes), it.key(), it->datagramBytes});
                }
            }
            std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
                return a.tier != b.tier ? a.tier < b.tier : a.order < b.order;
            });
            qint64 freedBytes = 0;
            int freedNodes = 0;
            size_t needed = 0;
            while (needed < candidates.size() && (freedBytes < bytesOver || freedNodes < nodesOver)) {
                freedBytes += candidates[needed].bytes;
                ++freedNodes;
                ++needed;
            }
            if (freedBytes < bytesOver || freedNodes < nodesOver) {
                return false;
            }
            for (size_t i = 0; i < needed; ++i) {
                auto it = availableLanNodes_.find(candidates[i].mark);
                displaced.push_back(it->node);
                tableBytes_ -= it->datagramBytes;
                availableLanNodes_.erase(it);
            }
            return true;
        };

        auto it = availableLanNodes_.find(nodeMarkSummary);
        if (it == availableLanNodes_.end()) {
            // A full table takes a node only when it keeps announcing itself.
            const bool full = availableLanNodes_.size() >= kMaxLanNodes
                              || tableBytes_ + datagramBytes > kMaxLanNodeBytes;
            if (full && (!heardBefore || !makeRoom(datagramBytes, 1, nodeMarkSummary))) {
                locker.unlock();
                refuseNode(nodeMarkSummary);
                return;
            }
            node.nodeMarkSummary = nodeMarkSummary;
            node.dutyMark = dutyMark;
            node.dataPackageIndex = dataPackageIndex;
            node.lastActiveTime = now;
            node.ipList = ipList;
            node.appendData = object.value(kAppendData).toVariant();
            node.matchAddress = matchAddress(ipList, lanAddressEntries_);
            node.isSelf = nodeMarkSummary == nodeMarkSummary_;
            // Heard in an earlier pass too, it has shown that it keeps announcing itself.
            availableLanNodes_.insert(nodeMarkSummary, {node, datagramBytes, heardBefore});
            tableBytes_ += datagramBytes;
            isNew = true;
        } else {
            if (dataPackageIndex <= it->node.dataPackageIndex) {
                return;
            }
            // A node that grows past what the table may hold is not refreshed.
            if (!makeRoom(datagramBytes - it->datagramBytes, 0, nodeMarkSummary)) {
                locker.unlock();
                refuseNode(nodeMarkSummary);
                return;
            }
            it = availableLanNodes_.find(nodeMarkSummary);
            const auto appendData = object.value(kAppendData).toVariant();
            appendDataChanged = it->node.appendData != appendData;
            it->node.lastActiveTime = now;
            it->node.dataPackageIndex = dataPackageIndex;
            it->node.ipList = ipList;
            it->node.appendData = appendData;
            it->node.matchAddress = matchAddress(ipList, lanAddressEntries_);
            tableBytes_ += datagramBytes - it->datagramBytes;
            it->datagramBytes = datagramBytes;
            it->announcedAgain = true;
            node = it->node;
        }
    }

    for (const auto &gone : qAsConst(displaced)) {
        if (settings_.lanNodeOfflineCallback) {
            settings_.lanNodeOfflineCallback(gone);
        }
    }

    if (isNew) {
        if (settings_.lanNodeOnlineCallback) {
            settings_.lanNodeOnlineCallback(node);
        }
        if (settings_.lanNodeListChangedCallback) {
            settings_.lanNodeListChangedCallback();
        }
        // Each feedback is two datagrams, one to an address the asker named:
        // a stream of made-up newcomers gets only a few a second.
        if (requestFeedback && !node.isSelf && mayAnswerFeedback()) {
            const auto feedback = makeDatagram(Kind::Feedback);
            send(feedback, settings_.multicastGroupAddress);
            send(feedback, node.matchAddress);
        }
        return;
    }

    if (!displaced.isEmpty() && settings_.lanNodeListChangedCallback && !appendDataChanged) {
        settings_.lanNodeListChangedCallback();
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
