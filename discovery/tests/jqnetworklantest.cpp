// The LAN node's datagram format, node table, check loop and address rules,
// driven through injected hooks: no socket is opened, the clock is a number
// the test moves, and the interfaces are made up.

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include "discovery/jqnetworklan.h"

Q_DECLARE_METATYPE(JQNetworkLanInterface)
Q_DECLARE_METATYPE(QHostAddress)

namespace {

const QHostAddress kGroup(QStringLiteral("228.12.23.34"));
const QHostAddress kBroadcast(QStringLiteral("255.255.255.255"));
constexpr quint16 kPort = 12345;
const QString kPeer = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherPeer = QStringLiteral("fedcba9876543210fedcba9876543210");

const QNetworkInterface::InterfaceFlags kLanFlags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                    | QNetworkInterface::CanBroadcast
                                                    | QNetworkInterface::CanMulticast;
const QNetworkInterface::InterfaceFlags kLoopbackFlags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                         | QNetworkInterface::IsLoopBack;

QNetworkAddressEntry addressEntry(const QString &ip, const QString &netmask)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(ip));
    entry.setNetmask(QHostAddress(netmask));
    return entry;
}

JQNetworkLanInterface interface(const QString &name, const QString &mac, QNetworkInterface::InterfaceFlags flags,
                                const QList<QNetworkAddressEntry> &entries)
{
    return {name, mac, flags, entries};
}

JQNetworkLanInterface loopback()
{
    return interface(QStringLiteral("lo"), QStringLiteral("00:00:00:00:00:00"), kLoopbackFlags,
                     {addressEntry(QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"))});
}

JQNetworkLanInterface ethernet(const QString &ip = QStringLiteral("192.168.1.20"),
                               const QString &netmask = QStringLiteral("255.255.255.0"))
{
    return interface(QStringLiteral("eth0"), QStringLiteral("52:54:00:12:34:56"), kLanFlags,
                     {addressEntry(ip, netmask)});
}

JQNetworkLanInterface vmAdapter()
{
    return interface(QStringLiteral("vmnet1"), QStringLiteral("00:50:56:C0:00:01"), kLanFlags,
                     {addressEntry(QStringLiteral("192.168.56.1"), QStringLiteral("255.255.255.0"))});
}

// An online datagram of another node, with fields replaced or removed.
QByteArray peerDatagram(const QJsonObject &changes = {}, const QStringList &removed = {})
{
    QJsonObject object{{"appendData", QJsonValue()},
                       {"dataPackageIndex", 1},
                       {"dutyMark", "peer"},
                       {"ipList", QJsonArray{"192.168.1.30"}},
                       {"nodeMarkSummary", kPeer},
                       {"requestFeedback", true},
                       {"requestOffline", false}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    for (const auto &key : removed) {
        object.remove(key);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct Sent
{
    QByteArray datagram;
    QHostAddress address;
    quint16 port;

    QJsonObject json() const { return QJsonDocument::fromJson(datagram).object(); }
};

// One LAN node with everything outside it replaced. Callbacks and the fake
// socket run in the node's thread while the test thread waits in
// processDatagram()/checkLoop(), so the records need no lock.
struct Fixture
{
    qint64 now = 1700000000000;
    QList<JQNetworkLanInterface> interfaces{loopback(), ethernet()};
    bool socketSetUpResult = true;
    int socketSetUps = 0;
    QPair<QString, QHostAddress> lastBind;
    QList<Sent> sent;
    QStringList events;
    QList<JQNetworkLanNode> nodes;
    std::unique_ptr<JQNetworkLan> lan;

    explicit Fixture(int checkLoopInterval = 60 * 60 * 1000)
    {
        JQNetworkLanSettings settings;
        settings.dutyMark = QStringLiteral("ZB310A");
        settings.multicastGroupAddress = kGroup;
        settings.bindPort = kPort;
        // The timer never fires on its own unless a test asks for it; passes
        // are run by hand with the clock moved in between.
        settings.checkLoopInterval = checkLoopInterval;
        settings.lanNodeTimeoutInterval = 7000;
        settings.lanNodeOnlineCallback = [this](const JQNetworkLanNode &node) { record("online", node); };
        settings.lanNodeActiveCallback = [this](const JQNetworkLanNode &node) { record("active", node); };
        settings.lanNodeOfflineCallback = [this](const JQNetworkLanNode &node) { record("offline", node); };
        settings.lanNodeListChangedCallback = [this]() { events.push_back(QStringLiteral("listChanged")); };

        lan.reset(new JQNetworkLan(settings));
        JQNetworkLanHooks hooks;
        hooks.currentTime = [this]() { return now; };
        hooks.interfaces = [this]() { return interfaces; };
        hooks.setUpSocket = [this](const QHostAddress &address, const QString &name) {
            ++socketSetUps;
            lastBind = {name, address};
            return socketSetUpResult;
        };
        hooks.sendDatagram = [this](const QByteArray &datagram, const QHostAddress &address, quint16 port) {
            sent.push_back({datagram, address, port});
            return true;
        };
        lan->setHooks(hooks);
    }

    ~Fixture() { lan.reset(); }

    void record(const char *event, const JQNetworkLanNode &node)
    {
        events.push_back(QStringLiteral("%1 %2").arg(QLatin1String(event), node.nodeMarkSummary));
        nodes.push_back(node);
    }

    bool begin()
    {
        const bool result = lan->begin();
        sent.clear();
        events.clear();
        nodes.clear();
        return result;
    }

    // Waits until everything posted to the node's thread so far has run.
    void sync() { lan->lanAddressEntries(); }

    JQNetworkLanNode node(const QString &summary)
    {
        for (const auto &node : lan->availableLanNodes()) {
            if (node.nodeMarkSummary == summary) {
                return node;
            }
        }
        return {};
    }
};

QString peerEvent(const char *event, const QString &summary = kPeer)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(event), summary);
}

// The node mark of made-up node number i (a well-formed one).
QString madeUpMark(int i)
{
    return QStringLiteral("%1").arg(quint64(i) + 0xf00d0000ULL, 32, 16, QLatin1Char('0'));
}

QByteArray madeUpDatagram(int i, int index = 1, const QJsonObject &changes = {})
{
    QJsonObject object{{"nodeMarkSummary", madeUpMark(i)}, {"dataPackageIndex", index},
                       {"ipList", QJsonArray{QStringLiteral("192.168.1.%1").arg(1 + i % 250)}}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    return peerDatagram(object);
}

// Every message of the process while it lives (the LAN node logs from its
// own thread).
class LogCapture
{
public:
    LogCapture()
    {
        instance_ = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        instance_ = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker locker(&mutex_);
        return lines_;
    }
    qint64 bytes() const
    {
        qint64 total = 0;
        for (const auto &line : lines()) {
            total += line.toUtf8().size() + 1;
        }
        return total;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker locker(&instance_->mutex_);
        instance_->lines_.push_back(message);
    }

    static LogCapture *instance_;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};
LogCapture *LogCapture::instance_ = nullptr;

} // namespace

class JQNetworkLanTest : public QObject
{
    Q_OBJECT

private slots:
    void beginAnnouncesOnGroupAndBroadcast();
    void datagramCounterAndKinds();
    void nodeMarkSummaryIsNewForEveryNode();

    void newNodeIsOnlineAndGetsFeedback_data();
    void newNodeIsOnlineAndGetsFeedback();
    void ownDatagramMakesSelfNodeWithoutFeedback();
    void knownNodeRefresh_data();
    void knownNodeRefresh();
    void offlineDatagram();
    void malformedDatagramIsDropped_data();
    void malformedDatagramIsDropped();
    void acceptedOddButValidDatagrams_data();
    void acceptedOddButValidDatagrams();

    void realNodeIsSeenDuringAFloodOfMadeUpMarks();
    void nodesThatKeepAnnouncingKeepTheirPlace();
    void outsizedNodesGiveWayAndMemoryIsBounded();
    void droppedDatagramsWriteABoundedLog();
    void feedbackRepliesAreLimitedPerSecond();

    void nodeTimesOutAfterSevenSeconds();
    void silentNodeGoesOfflineBetweenSevenAndNineSeconds();
    void entriesEveryTwelfthPassSocketEveryThird();
    void noLanAnnouncesNothing_data();
    void noLanAnnouncesNothing();
    void failedSocketSetUpStillRunsTheLoop();
    void destructionSaysGoodbye();

    void localBindAddress_data();
    void localBindAddress();
    void lanAddressEntries_data();
    void lanAddressEntries();
    void matchAddress_data();
    void matchAddress();
};

void JQNetworkLanTest::beginAnnouncesOnGroupAndBroadcast()
{
    Fixture f;
    QVERIFY(f.lan->begin());
    QCOMPARE(f.socketSetUps, 1);
    QCOMPARE(f.lastBind.first, QStringLiteral("eth0"));
    QCOMPARE(f.lastBind.second, QHostAddress(QStringLiteral("192.168.1.20")));

    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent[0].address, kGroup);
    QCOMPARE(f.sent[1].address, kBroadcast);
    QCOMPARE(f.sent[0].port, kPort);
    QCOMPARE(f.sent[1].port, kPort);
    // One datagram, two destinations: receivers drop the second copy by its index.
    QCOMPARE(f.sent[0].datagram, f.sent[1].datagram);

    const auto json = f.sent[0].json();
    QStringList keys = json.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"appendData", "dataPackageIndex", "dutyMark", "ipList", "nodeMarkSummary",
                                "requestFeedback", "requestOffline"}));
    QVERIFY(json.value("appendData").isNull());
    QCOMPARE(json.value("dataPackageIndex").toInt(), 1);
    QCOMPARE(json.value("dutyMark").toString(), QStringLiteral("ZB310A"));
    QCOMPARE(json.value("ipList").toArray(), (QJsonArray{"192.168.1.20"}));
    QCOMPARE(json.value("nodeMarkSummary").toString(), f.lan->nodeMarkSummary());
    QCOMPARE(json.value("requestFeedback").toBool(), true);
    QCOMPARE(json.value("requestOffline").toBool(), false);
    // Compact form: no white space between tokens.
    QVERIFY(!f.sent[0].datagram.contains(' '));
    QVERIFY(!f.sent[0].datagram.contains('\n'));
}

void JQNetworkLanTest::datagramCounterAndKinds()
{
    Fixture f;
    QVERIFY(f.begin());

    f.lan->setAppendData(QStringLiteral("1|2,3"));
    f.lan->sendOnline();
    f.lan->sendOffline();
    f.sync();

    QCOMPARE(f.sent.size(), 4);
    const auto online = f.sent[0].json();
    QCOMPARE(online.value("dataPackageIndex").toInt(), 2);
    QCOMPARE(online.value("appendData").toString(), QStringLiteral("1|2,3"));
    QCOMPARE(online.value("requestFeedback").toBool(), true);

    const auto offline = f.sent[2].json();
    QCOMPARE(f.sent[2].address, kGroup);
    QCOMPARE(f.sent[3].address, kBroadcast);
    QCOMPARE(offline.value("dataPackageIndex").toInt(), 3);
    QCOMPARE(offline.value("requestOffline").toBool(), true);
    QCOMPARE(offline.value("requestFeedback").toBool(), false);
}

void JQNetworkLanTest::nodeMarkSummaryIsNewForEveryNode()
{
    Fixture a;
    Fixture b;
    QVERIFY(a.begin());
    QVERIFY(b.begin());
    const QRegularExpression md5Hex(QStringLiteral("^[0-9a-f]{32}$"));
    QVERIFY(md5Hex.match(a.lan->nodeMarkSummary()).hasMatch());
    QVERIFY(md5Hex.match(b.lan->nodeMarkSummary()).hasMatch());
    QVERIFY(a.lan->nodeMarkSummary() != b.lan->nodeMarkSummary());
}

void JQNetworkLanTest::newNodeIsOnlineAndGetsFeedback_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("matchAddress");
    QTest::addColumn<QList<QHostAddress>>("feedbackTo");

    const QHostAddress peer(QStringLiteral("192.168.1.30"));
    QTest::newRow("asks for feedback") << peerDatagram() << "192.168.1.30" << QList<QHostAddress>{kGroup, peer};
    QTest::newRow("feedback itself is not answered")
        << peerDatagram({{"requestFeedback", false}}) << "192.168.1.30" << QList<QHostAddress>{};
    QTest::newRow("first address in our segment is the match")
        << peerDatagram({{"ipList", QJsonArray{"10.1.2.3", "192.168.1.31", "192.168.1.30"}}}) << "192.168.1.31"
        << QList<QHostAddress>{kGroup, QHostAddress(QStringLiteral("192.168.1.31"))};
    QTest::newRow("no address in our segment: group only")
        << peerDatagram({{"ipList", QJsonArray{"10.1.2.3"}}}) << QString() << QList<QHostAddress>{kGroup};
}

void JQNetworkLanTest::newNodeIsOnlineAndGetsFeedback()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, matchAddress);
    QFETCH(QList<QHostAddress>, feedbackTo);

    Fixture f;
    QVERIFY(f.begin());
    f.now += 5;
    f.lan->processDatagram(datagram);

    QCOMPARE(f.events, (QStringList{peerEvent("online"), "listChanged"}));
    const auto node = f.node(kPeer);
    QCOMPARE(node.nodeMarkSummary, kPeer);
    QCOMPARE(node.dutyMark, QStringLiteral("peer"));
    QCOMPARE(node.dataPackageIndex, 1);
    QCOMPARE(node.lastActiveTime, f.now);
    QVERIFY(!node.appendData.isValid() || node.appendData.isNull());
    QCOMPARE(node.matchAddress, matchAddress.isEmpty() ? QHostAddress() : QHostAddress(matchAddress));
    QCOMPARE(node.isSelf, false);
    QCOMPARE(f.nodes.value(0).nodeMarkSummary, kPeer);

    QList<QHostAddress> to;
    for (const auto &sent : f.sent) {
        to.push_back(sent.address);
        const auto json = sent.json();
        QCOMPARE(json.value("requestFeedback").toBool(), false);
        QCOMPARE(json.value("requestOffline").toBool(), false);
        QCOMPARE(json.value("nodeMarkSummary").toString(), f.lan->nodeMarkSummary());
        // Both copies are the one feedback datagram.
        QCOMPARE(sent.datagram, f.sent[0].datagram);
    }
    QCOMPARE(to, feedbackTo);

    // Seen once: the same node asking again gets no second feedback.
    f.sent.clear();
    f.lan->processDatagram(peerDatagram({{"dataPackageIndex", 2}}));
    QVERIFY(f.sent.isEmpty());
}

void JQNetworkLanTest::ownDatagramMakesSelfNodeWithoutFeedback()
{
    Fixture f;
    QVERIFY(f.lan->begin());
    const auto own = f.sent.value(0).datagram;
    f.sent.clear();
    f.events.clear();

    f.lan->processDatagram(own);
    QCOMPARE(f.events, (QStringList{peerEvent("online", f.lan->nodeMarkSummary()), "listChanged"}));
    QCOMPARE(f.node(f.lan->nodeMarkSummary()).isSelf, true);
    QCOMPARE(f.node(f.lan->nodeMarkSummary()).matchAddress, QHostAddress(QStringLiteral("192.168.1.20")));
    QVERIFY(f.sent.isEmpty());

    // The broadcast copy of the same datagram changes nothing.
    f.lan->processDatagram(own);
    QCOMPARE(f.events.size(), 2);
}

void JQNetworkLanTest::knownNodeRefresh_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("refreshed");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("larger index, same data")
        << peerDatagram({{"dataPackageIndex", 6}, {"appendData", "a"}}) << true << QStringList{peerEvent("active")};
    QTest::newRow("larger index, new data")
        << peerDatagram({{"dataPackageIndex", 9}, {"appendData", "b"}}) << true
        << QStringList{peerEvent("active"), peerEvent("online"), "listChanged"};
    QTest::newRow("larger index, data becomes an object")
        << peerDatagram({{"dataPackageIndex", 6}, {"appendData", QJsonObject{{"rf", "a"}}}}) << true
        << QStringList{peerEvent("active"), peerEvent("online"), "listChanged"};
    QTest::newRow("same index, new data")
        << peerDatagram({{"dataPackageIndex", 5}, {"appendData", "b"}}) << false << QStringList{};
    QTest::newRow("lower index, new data")
        << peerDatagram({{"dataPackageIndex", 4}, {"appendData", "b"}}) << false << QStringList{};
    QTest::newRow("lower index, new address")
        << peerDatagram({{"dataPackageIndex", 1}, {"ipList", QJsonArray{"192.168.1.99"}}}) << false << QStringList{};
}

void JQNetworkLanTest::knownNodeRefresh()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, refreshed);
    QFETCH(QStringList, events);

    Fixture f;
    QVERIFY(f.begin());
    f.lan->processDatagram(peerDatagram({{"dataPackageIndex", 5}, {"appendData", "a"}}));
    const auto before = f.node(kPeer);
    f.events.clear();
    f.sent.clear();

    f.now += 1500;
    f.lan->processDatagram(datagram);
    QCOMPARE(f.events, events);
    QVERIFY(f.sent.isEmpty());

    const auto after = f.node(kPeer);
    const auto announced = QJsonDocument::fromJson(datagram).object();
    if (refreshed) {
        QCOMPARE(after.lastActiveTime, f.now);
        QCOMPARE(after.dataPackageIndex, announced.value("dataPackageIndex").toInt());
        QCOMPARE(after.appendData, announced.value("appendData").toVariant());
    } else {
        QCOMPARE(after.lastActiveTime, before.lastActiveTime);
        QCOMPARE(after.dataPackageIndex, before.dataPackageIndex);
        QCOMPARE(after.appendData, before.appendData);
        QCOMPARE(after.ipList, before.ipList);
    }
}

void JQNetworkLanTest::offlineDatagram()
{
    Fixture f;
    QVERIFY(f.begin());
    f.lan->processDatagram(peerDatagram());
    f.lan->processDatagram(peerDatagram({{"nodeMarkSummary", kOtherPeer}}));
    f.events.clear();
    f.sent.clear();

    const auto offline = peerDatagram({{"dataPackageIndex", 2}, {"requestOffline", true}, {"requestFeedback", false}});
    f.lan->processDatagram(offline);
    QCOMPARE(f.events, (QStringList{peerEvent("offline"), "listChanged"}));
    QCOMPARE(f.lan->availableLanNodes().size(), 1);
    QCOMPARE(f.lan->availableLanNodes().value(0).nodeMarkSummary, kOtherPeer);

    // Its broadcast copy finds nothing left to remove.
    f.events.clear();
    f.lan->processDatagram(offline);
    QVERIFY(f.events.isEmpty());
    QVERIFY(f.sent.isEmpty());
}

void JQNetworkLanTest::malformedDatagramIsDropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("logged");

    QTest::newRow("not JSON") << QByteArray("hello, is anybody there?") << "error data1:";
    QTest::newRow("binary") << QByteArray("\x00\xff\x7b\x22", 4) << "error data1:";
    QTest::newRow("JSON array") << QByteArray("[1,2,3]") << "error data1:";
    QTest::newRow("truncated") << peerDatagram().left(40) << "error data1:";
    QTest::newRow("empty summary") << peerDatagram({{"nodeMarkSummary", ""}}) << "error data1:";
    QTest::newRow("no summary") << peerDatagram({}, {"nodeMarkSummary"}) << "error data1:";
    QTest::newRow("summary is a number") << peerDatagram({{"nodeMarkSummary", 12345}}) << "error data1:";
    QTest::newRow("summary of 31 hex digits") << peerDatagram({{"nodeMarkSummary", kPeer.left(31)}}) << "error data1:";
    QTest::newRow("summary of 33 hex digits") << peerDatagram({{"nodeMarkSummary", kPeer + "0"}}) << "error data1:";
    QTest::newRow("summary in upper case") << peerDatagram({{"nodeMarkSummary", kPeer.toUpper()}}) << "error data1:";
    QTest::newRow("summary not hex") << peerDatagram({{"nodeMarkSummary", QString(32, QLatin1Char('g'))}})
                                     << "error data1:";
    QTest::newRow("summary with a newline")
        << peerDatagram({{"nodeMarkSummary", kPeer.left(31) + "\n"}}) << "error data1:";
    QTest::newRow("no dutyMark") << peerDatagram({}, {"dutyMark"}) << "error data1:";
    QTest::newRow("dutyMark is a number") << peerDatagram({{"dutyMark", 7}}) << "error data1:";
    QTest::newRow("dutyMark is an object") << peerDatagram({{"dutyMark", QJsonObject{{"a", 1}}}}) << "error data1:";
    QTest::newRow("dutyMark too long")
        << peerDatagram({{"dutyMark", QString(JQNetworkLan::kMaxDutyMarkChars + 1, QLatin1Char('d'))}})
        << "error data1:";
    QTest::newRow("index 0") << peerDatagram({{"dataPackageIndex", 0}}) << "error data2:";
    QTest::newRow("negative index") << peerDatagram({{"dataPackageIndex", -5}}) << "error data2:";
    QTest::newRow("no index") << peerDatagram({}, {"dataPackageIndex"}) << "error data2:";
    QTest::newRow("index is a string") << peerDatagram({{"dataPackageIndex", "7"}}) << "error data2:";
    QTest::newRow("index is a fraction") << peerDatagram({{"dataPackageIndex", 1.5}}) << "error data2:";
    QTest::newRow("index beyond int32") << peerDatagram({{"dataPackageIndex", 4294967296.0}}) << "error data2:";
    QTest::newRow("empty ipList") << peerDatagram({{"ipList", QJsonArray{}}}) << "error data3:";
    QTest::newRow("no ipList") << peerDatagram({}, {"ipList"}) << "error data3:";
    QTest::newRow("ipList is a string") << peerDatagram({{"ipList", "192.168.1.30"}}) << "error data3:";
    QTest::newRow("garbage ipList") << peerDatagram({{"ipList", QJsonArray{"x", "300.1.2.3", 17, QJsonValue()}}})
                                    << "error data3:";
    QTest::newRow("IPv6 only ipList") << peerDatagram({{"ipList", QJsonArray{"fe80::1", "::1"}}}) << "error data3:";
    // A datagram that fails near its end is still rejected, and only its start is logged.
    QTest::newRow("huge appendData, empty ipList")
        << peerDatagram({{"appendData", QString(60000, QLatin1Char('x'))}, {"ipList", QJsonArray{}}})
        << "error data3:";
}

void JQNetworkLanTest::malformedDatagramIsDropped()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, logged);

    Fixture f;
    QVERIFY(f.begin());
    // A good node that must survive whatever comes after it.
    f.lan->processDatagram(peerDatagram({{"nodeMarkSummary", kOtherPeer}}));
    const auto good = f.node(kOtherPeer);
    f.events.clear();
    f.sent.clear();

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
                                         QStringLiteral("^JQNetworkLan::onUdpSocketReadyRead: %1 .{0,300}$")
                                             .arg(QRegularExpression::escape(logged))));
    f.now += 100;
    f.lan->processDatagram(datagram);

    QVERIFY(f.events.isEmpty());
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.lan->availableLanNodes().size(), 1);
    QCOMPARE(f.node(kOtherPeer).lastActiveTime, good.lastActiveTime);
}

void JQNetworkLanTest::acceptedOddButValidDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QList<QHostAddress>>("ipList");
    QTest::addColumn<QVariant>("appendData");

    const QList<QHostAddress> peer{QHostAddress(QStringLiteral("192.168.1.30"))};
    QTest::newRow("garbage next to a good address")
        << peerDatagram({{"ipList", QJsonArray{"nonsense", "192.168.1.30", "fe80::1"}}}) << peer << QVariant();
    QTest::newRow("huge appendData")
        << peerDatagram({{"appendData", QString(60000, QLatin1Char('x'))}}) << peer
        << QVariant(QString(60000, QLatin1Char('x')));
    QTest::newRow("appendData is an object")
        << peerDatagram({{"appendData", QJsonObject{{"rf", QJsonArray{1, 2}}}}}) << peer
        << QVariant(QVariantMap{{"rf", QVariantList{1, 2}}});
    QTest::newRow("unknown extra key") << peerDatagram({{"future", true}}) << peer << QVariant();
    QTest::newRow("dutyMark of the longest length")
        << peerDatagram({{"dutyMark", QString(JQNetworkLan::kMaxDutyMarkChars, QLatin1Char('d'))}}) << peer
        << QVariant();
    QJsonArray manyAddresses;
    QList<QHostAddress> firstAddresses;
    for (int i = 0; i < 200; ++i) {
        manyAddresses.append(QStringLiteral("10.9.%1.%2").arg(i / 250).arg(1 + i % 250));
        if (i < JQNetworkLan::kMaxIpListEntries) {
            firstAddresses.push_back(QHostAddress(manyAddresses.last().toString()));
        }
    }
    QTest::newRow("ipList read up to its limit") << peerDatagram({{"ipList", manyAddresses}}) << firstAddresses
                                                 << QVariant();
}

void JQNetworkLanTest::acceptedOddButValidDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QList<QHostAddress>, ipList);
    QFETCH(QVariant, appendData);

    Fixture f;
    QVERIFY(f.begin());
    f.lan->processDatagram(datagram);
    QCOMPARE(f.events, (QStringList{peerEvent("online"), "listChanged"}));
    QCOMPARE(f.node(kPeer).ipList, ipList);
    if (appendData.isValid()) {
        QCOMPARE(f.node(kPeer).appendData, appendData);
    }
}

void JQNetworkLanTest::realNodeIsSeenDuringAFloodOfMadeUpMarks()
{
    // Made-up marks fill the table, and a steady flood of new ones refills
    // every place that frees up. A real node that announces itself every pass
    // (both copies, group and broadcast) is let in at its second announcement
    // and stays.
    LogCapture log;
    Fixture f(2000);
    QVERIFY(f.begin());
    int madeUp = 0;
    for (; madeUp < JQNetworkLan::kMaxLanNodes; ++madeUp) {
        f.lan->processDatagram(madeUpDatagram(madeUp));
    }
    QCOMPARE(f.lan->availableLanNodes().size(), JQNetworkLan::kMaxLanNodes);

    qint64 firstAnnounced = 0;
    qint64 seen = 0;
    for (int pass = 1; pass <= 8; ++pass) {
        f.now += 2000;
        f.lan->checkLoop();
        // More than the table holds, every pass: about 10,000 marks in all.
        for (int i = 0; i < 1100; ++i) {
            f.lan->processDatagram(madeUpDatagram(madeUp++));
        }
        const auto announcement = peerDatagram({{"dataPackageIndex", pass}});
        f.lan->processDatagram(announcement);
        f.lan->processDatagram(announcement);
        if (!firstAnnounced) {
            firstAnnounced = f.now;
        }
        if (!seen && f.events.contains(peerEvent("online"))) {
            seen = f.now;
        }
        if (seen) {
            QCOMPARE(f.node(kPeer).dataPackageIndex, pass);
        }
    }
    QVERIFY2(seen, "the real node was never let in");
    QCOMPARE(seen - firstAnnounced, qint64(2000));
    QVERIFY(!f.events.contains(peerEvent("offline")));
    QCOMPARE(f.events.count(peerEvent("online")), 1);
    QVERIFY(f.lan->availableLanNodes().size() <= JQNetworkLan::kMaxLanNodes);
}

void JQNetworkLanTest::nodesThatKeepAnnouncingKeepTheirPlace()
{
    // Made-up marks sent again one pass later pass for nodes that keep
    // announcing themselves: they push out what has not announced itself
    // twice, but never the real node that does, every pass.
    Fixture f(2000);
    QVERIFY(f.begin());
    f.lan->processDatagram(peerDatagram({{"dataPackageIndex", 1}}));
    int madeUp = 0;
    for (; madeUp < JQNetworkLan::kMaxLanNodes - 1; ++madeUp) {
        f.lan->processDatagram(madeUpDatagram(madeUp));
    }
    int index = 1;
    int first = madeUp;
    for (int pass = 1; pass <= 6; ++pass) {
        f.now += 2000;
        f.lan->checkLoop();
        f.lan->processDatagram(peerDatagram({{"dataPackageIndex", ++index}}));
        // This pass's marks are new; last pass's come again.
        for (int i = 0; i < 1500; ++i) {
            f.lan->processDatagram(madeUpDatagram(madeUp + i));
        }
        for (int i = 0; i < 1500 && pass > 1; ++i) {
            f.lan->processDatagram(madeUpDatagram(first + i, 2));
        }
        first = madeUp;
        madeUp += 1500;
        QCOMPARE(f.node(kPeer).dataPackageIndex, index);
    }
    QVERIFY(!f.events.contains(peerEvent("offline")));
    // The made-up nodes did get in, each pushing out one that had not.
    QVERIFY(f.events.filter(QRegularExpression("^online 0{20}")).size() > JQNetworkLan::kMaxLanNodes + 1000);
    QCOMPARE(f.lan->availableLanNodes().size(), JQNetworkLan::kMaxLanNodes);
}

void JQNetworkLanTest::outsizedNodesGiveWayAndMemoryIsBounded()
{
    // Datagrams near the largest UDP payload, each a node of its own, sent
    // again every pass: the table holds no more of them than its byte budget,
    // and an ordinary node that keeps announcing itself still gets in and
    // stays, also when it then grows.
    LogCapture log;
    Fixture f(2000);
    QVERIFY(f.begin());
    const QJsonObject fat{{"appendData", QString(60000, QLatin1Char('x'))}};
    const int fatDatagram = madeUpDatagram(0, 1, fat).size();
    const int fits = int(JQNetworkLan::kMaxLanNodeBytes / fatDatagram);
    const auto heldBytes = [&f]() {
        qint64 bytes = 0;
        for (const auto &node : f.lan->availableLanNodes()) {
            bytes += node.appendData.toString().size();
        }
        return bytes;
    };
    int established = -1;
    for (int pass = 1; pass <= 5; ++pass) {
        for (int i = 0; i < fits + 10; ++i) {
            f.lan->processDatagram(madeUpDatagram(i, pass, fat));
        }
        QVERIFY(f.lan->availableLanNodes().size() <= fits + 1); // and the ordinary node
        QVERIFY(heldBytes() <= JQNetworkLan::kMaxLanNodeBytes);
        f.lan->processDatagram(peerDatagram({{"dataPackageIndex", pass}}));
        if (pass == 2) {
            established = f.events.size();
        }
        f.now += 2000;
        f.lan->checkLoop();
    }
    QCOMPARE(f.node(kPeer).dataPackageIndex, 5);
    // Newly in, it could be pushed out once; not after its second announcement.
    QVERIFY(!f.events.mid(established).contains(peerEvent("offline")));

    f.lan->processDatagram(peerDatagram({{"dataPackageIndex", 6}, {"appendData", QString(30000, QLatin1Char('y'))}}));
    QCOMPARE(f.node(kPeer).dataPackageIndex, 6);
    QVERIFY(heldBytes() <= JQNetworkLan::kMaxLanNodeBytes);
}

void JQNetworkLanTest::droppedDatagramsWriteABoundedLog()
{
    // Malformed datagrams and made-up nodes beyond a full table each had a
    // log line; now a pass logs a burst of them, then one line that counts
    // the rest. Passes are run by hand only (a real 2 s timer would add
    // passes of its own on a slow machine and reset the budget between them).
    LogCapture log;
    Fixture f;
    QVERIFY(f.begin());
    constexpr int kPasses = 4;
    constexpr int kPerPass = 2500;
    int madeUp = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int i = 0; i < kPerPass; ++i) {
            switch (i % 3) {
            case 0:
                f.lan->processDatagram(QByteArray("not a datagram ") + QByteArray::number(i));
                break;
            case 1:
                f.lan->processDatagram(peerDatagram({{"dataPackageIndex", 0}}));
                break;
            default:
                f.lan->processDatagram(madeUpDatagram(madeUp++));
            }
        }
        f.now += 2000;
        f.lan->checkLoop();
    }
    const QStringList lines = log.lines();
    const int perDatagram = lines.filter(QRegularExpression("error data|node table full")).size();
    QVERIFY2(perDatagram <= kPasses * JQNetworkLan::kMaxDroppedLogLinesPerPass, qPrintable(QString::number(perDatagram)));
    const auto summaries = lines.filter(QRegularExpression("^dropped \\d+ more datagrams without a log line each$"));
    QCOMPARE(summaries.size(), kPasses);
    QVERIFY2(log.bytes() < 30000, qPrintable(QString::number(log.bytes())));
}

void JQNetworkLanTest::feedbackRepliesAreLimitedPerSecond()
{
    Fixture f;
    QVERIFY(f.begin());
    for (int i = 0; i < 100; ++i) {
        f.lan->processDatagram(madeUpDatagram(i));
    }
    QCOMPARE(f.lan->availableLanNodes().size(), 100);
    QCOMPARE(f.sent.size(), 2 * JQNetworkLan::kMaxFeedbacksPerSecond);
    // A second later newcomers are answered again.
    f.sent.clear();
    f.now += 1000;
    f.lan->processDatagram(madeUpDatagram(100));
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent[1].address, QHostAddress(QStringLiteral("192.168.1.101")));
}

void JQNetworkLanTest::nodeTimesOutAfterSevenSeconds()
{
    Fixture f;
    QVERIFY(f.begin());
    f.lan->processDatagram(peerDatagram());
    const qint64 heard = f.now;
    f.events.clear();

    f.now = heard + 6999;
    f.lan->checkLoop();
    QVERIFY(f.events.isEmpty());

    f.now = heard + 7000;
    f.lan->checkLoop();
    QCOMPARE(f.events, (QStringList{peerEvent("offline"), "listChanged"}));
    QCOMPARE(f.nodes.value(0).lastActiveTime, heard);
    QVERIFY(f.lan->availableLanNodes().isEmpty());
}

void JQNetworkLanTest::silentNodeGoesOfflineBetweenSevenAndNineSeconds()
{
    // Whatever the phase of the 2 s loop at the node's last datagram, it goes
    // offline at the first pass at least 7 s later: 7 to 9 s.
    for (qint64 phase = 0; phase < 2000; phase += 125) {
        Fixture f;
        QVERIFY(f.begin());
        const qint64 loopStart = f.now;
        f.now = loopStart + phase;
        f.lan->processDatagram(peerDatagram());
        const qint64 heard = f.now;
        f.events.clear();

        qint64 wentOffline = -1;
        for (int pass = 1; pass <= 6 && wentOffline < 0; ++pass) {
            f.now = loopStart + pass * 2000;
            f.lan->checkLoop();
            if (f.events.contains(peerEvent("offline"))) {
                wentOffline = f.now - heard;
            }
        }
        QVERIFY2(wentOffline >= 7000 && wentOffline < 9000, qPrintable(QString::number(wentOffline)));
    }
}

void JQNetworkLanTest::entriesEveryTwelfthPassSocketEveryThird()
{
    Fixture f;
    QVERIFY(f.begin());
    QCOMPARE(f.socketSetUps, 1);
    f.interfaces = {loopback(), ethernet(QStringLiteral("10.0.0.7"), QStringLiteral("255.0.0.0"))};

    QList<int> setUpAt;
    QStringList announced;
    for (int pass = 1; pass <= 13; ++pass) {
        const int setUps = f.socketSetUps;
        f.sent.clear();
        f.lan->checkLoop();
        if (f.socketSetUps != setUps) {
            setUpAt.push_back(pass);
        }
        QCOMPARE(f.sent.size(), 2);
        announced.push_back(f.sent[0].json().value("ipList").toArray().at(0).toString());
    }
    QCOMPARE(setUpAt, (QList<int>{3, 6, 9, 12}));
    // The new address is picked up at pass 12 and bound at the next set-up.
    for (int pass = 1; pass <= 11; ++pass) {
        QCOMPARE(announced[pass - 1], QStringLiteral("192.168.1.20"));
    }
    QCOMPARE(announced.mid(11), (QStringList{"10.0.0.7", "10.0.0.7"}));
    QCOMPARE(f.lastBind.second, QHostAddress(QStringLiteral("10.0.0.7")));
}

void JQNetworkLanTest::noLanAnnouncesNothing_data()
{
    QTest::addColumn<QList<JQNetworkLanInterface>>("interfaces");
    QTest::newRow("loopback only") << QList<JQNetworkLanInterface>{loopback()};
    QTest::newRow("no interface at all") << QList<JQNetworkLanInterface>{};
    QTest::newRow("virtual-machine host-only adapter") << QList<JQNetworkLanInterface>{loopback(), vmAdapter()};
    QTest::newRow("LAN interface down")
        << QList<JQNetworkLanInterface>{loopback(), interface(QStringLiteral("eth0"), QStringLiteral("52:54:00:12:34:56"),
                                                              QNetworkInterface::CanBroadcast
                                                                  | QNetworkInterface::CanMulticast,
                                                              {addressEntry(QStringLiteral("192.168.1.20"),
                                                                            QStringLiteral("255.255.255.0"))})};
}

void JQNetworkLanTest::noLanAnnouncesNothing()
{
    QFETCH(QList<JQNetworkLanInterface>, interfaces);
    const char *line = "JQNetworkLan::sendOnline: current lanAddressEntries only contains local host, skip sendOnline";

    Fixture f;
    f.interfaces = interfaces;
    QTest::ignoreMessage(QtDebugMsg, line);
    QVERIFY(f.begin());
    QVERIFY(f.sent.isEmpty());

    for (int pass = 1; pass <= 3; ++pass) {
        QTest::ignoreMessage(QtDebugMsg, line);
        f.lan->checkLoop();
    }
    QTest::ignoreMessage(QtDebugMsg, line);
    f.lan->sendOnline();
    f.sync();
    QVERIFY(f.sent.isEmpty());

    // It still hears others and still answers them on the group.
    f.lan->processDatagram(peerDatagram());
    QCOMPARE(f.events, (QStringList{peerEvent("online"), "listChanged"}));
    QCOMPARE(f.node(kPeer).matchAddress, QHostAddress());
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].address, kGroup);
    QCOMPARE(f.sent[0].json().value("requestFeedback").toBool(), false);
    // The goodbye needs no LAN either.
    f.sent.clear();
    f.lan->sendOffline();
    f.sync();
    QCOMPARE(f.sent.size(), 2);
}

void JQNetworkLanTest::failedSocketSetUpStillRunsTheLoop()
{
    Fixture f(20);
    f.socketSetUpResult = false;
    QVERIFY(!f.lan->begin());
    // No pass at once, but the timer runs the loop, which retries the socket
    // every third pass.
    QTRY_VERIFY_WITH_TIMEOUT(f.socketSetUps >= 2, 5000);
    f.lan.reset();
}

void JQNetworkLanTest::destructionSaysGoodbye()
{
    Fixture f;
    QVERIFY(f.begin());
    f.lan->processDatagram(peerDatagram());
    f.lan->processDatagram(peerDatagram({{"nodeMarkSummary", kOtherPeer}}));
    f.events.clear();
    f.sent.clear();

    f.lan.reset();
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent[0].address, kGroup);
    QCOMPARE(f.sent[1].address, kBroadcast);
    QCOMPARE(f.sent[0].datagram, f.sent[1].datagram);
    QCOMPARE(f.sent[0].json().value("requestOffline").toBool(), true);
    QStringList events = f.events;
    events.sort();
    QCOMPARE(events, (QStringList{peerEvent("offline"), peerEvent("offline", kOtherPeer)}));
}

void JQNetworkLanTest::localBindAddress_data()
{
    QTest::addColumn<QList<JQNetworkLanInterface>>("interfaces");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    const auto withIp = [](const QString &ip) {
        return interface(QStringLiteral("eth1"), QStringLiteral("52:54:00:00:00:02"), kLanFlags,
                         {addressEntry(ip, QStringLiteral("255.255.0.0"))});
    };
    QTest::newRow("ethernet after loopback") << QList<JQNetworkLanInterface>{loopback(), ethernet()} << "eth0"
                                             << "192.168.1.20";
    QTest::newRow("VM adapter first is passed over")
        << QList<JQNetworkLanInterface>{vmAdapter(), ethernet()} << "eth0" << "192.168.1.20";
    QTest::newRow("VM hardware address in lower case")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("vbox"), QStringLiteral("0a:00:27:00:00:1d"),
                                                  kLanFlags, {addressEntry(QStringLiteral("192.168.99.1"),
                                                                           QStringLiteral("255.255.255.0"))})}
        << "" << "";
    QTest::newRow("not running")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("eth0"), QStringLiteral("52:54:00:00:00:01"),
                                                  QNetworkInterface::IsUp,
                                                  {addressEntry(QStringLiteral("192.168.1.20"),
                                                                QStringLiteral("255.255.255.0"))})}
        << "" << "";
    QTest::newRow("up and running is enough (point to point)")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("tun0"), QString(),
                                                  QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                      | QNetworkInterface::IsPointToPoint,
                                                  {addressEntry(QStringLiteral("10.8.0.2"),
                                                                QStringLiteral("255.255.255.255"))})}
        << "tun0" << "10.8.0.2";
    QTest::newRow("loopback only") << QList<JQNetworkLanInterface>{loopback()} << "" << "";
    QTest::newRow("link-local first address") << QList<JQNetworkLanInterface>{withIp("169.254.1.0")} << "" << "";
    QTest::newRow("link-local last address") << QList<JQNetworkLanInterface>{withIp("169.254.254.255")} << ""
                                             << "";
    QTest::newRow("just below link-local range") << QList<JQNetworkLanInterface>{withIp("169.254.0.255")} << "eth1"
                                                 << "169.254.0.255";
    QTest::newRow("just above link-local range") << QList<JQNetworkLanInterface>{withIp("169.254.255.0")} << "eth1"
                                                 << "169.254.255.0";
    QTest::newRow("IPv6 address passed over")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("eth0"), QStringLiteral("52:54:00:00:00:01"),
                                                  kLanFlags,
                                                  {addressEntry(QStringLiteral("fe80::1"), QStringLiteral("ffff::")),
                                                   addressEntry(QStringLiteral("192.168.1.20"),
                                                                QStringLiteral("255.255.255.0"))})}
        << "eth0" << "192.168.1.20";
    QTest::newRow("nothing") << QList<JQNetworkLanInterface>{} << "" << "";
}

void JQNetworkLanTest::localBindAddress()
{
    QFETCH(QList<JQNetworkLanInterface>, interfaces);
    QFETCH(QString, name);
    QFETCH(QString, address);

    const auto bind = JQNetworkLan::localBindAddress(interfaces);
    QCOMPARE(bind.first, name);
    QCOMPARE(bind.second, address.isEmpty() ? QHostAddress() : QHostAddress(address));
}

void JQNetworkLanTest::lanAddressEntries_data()
{
    QTest::addColumn<QList<JQNetworkLanInterface>>("interfaces");
    // "ip/netmask/segment/vm" per entry
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("ethernet, loopback left out")
        << QList<JQNetworkLanInterface>{loopback(), ethernet()}
        << QStringList{"192.168.1.20/255.255.255.0/192.168.1.0/0"};
    QTest::newRow("VM adapter kept and marked")
        << QList<JQNetworkLanInterface>{vmAdapter(), ethernet(QStringLiteral("10.20.30.40"), QStringLiteral("255.255.0.0"))}
        << QStringList{"192.168.56.1/255.255.255.0/192.168.56.0/1", "10.20.30.40/255.255.0.0/10.20.0.0/0"};
    QTest::newRow("every IPv4 address of an interface")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("eth0"), QStringLiteral("52:54:00:00:00:01"),
                                                  kLanFlags,
                                                  {addressEntry(QStringLiteral("192.168.1.20"),
                                                                QStringLiteral("255.255.255.0")),
                                                   addressEntry(QStringLiteral("fe80::1"), QStringLiteral("ffff::")),
                                                   addressEntry(QStringLiteral("172.16.5.9"),
                                                                QStringLiteral("255.255.255.252"))})}
        << QStringList{"192.168.1.20/255.255.255.0/192.168.1.0/0", "172.16.5.9/255.255.255.252/172.16.5.8/0"};
    QTest::newRow("flags must be exactly a LAN's (point to point left out)")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("ppp0"), QString(), kLanFlags | QNetworkInterface::IsPointToPoint,
                                                  {addressEntry(QStringLiteral("10.64.0.2"),
                                                                QStringLiteral("255.255.255.255"))})}
        << QStringList{"127.0.0.1/255.255.255.255/255.255.255.255/0"};
    QTest::newRow("no multicast")
        << QList<JQNetworkLanInterface>{interface(QStringLiteral("eth0"), QStringLiteral("52:54:00:00:00:01"),
                                                  QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                      | QNetworkInterface::CanBroadcast,
                                                  {addressEntry(QStringLiteral("192.168.1.20"),
                                                                QStringLiteral("255.255.255.0"))})}
        << QStringList{"127.0.0.1/255.255.255.255/255.255.255.255/0"};
    QTest::newRow("loopback only") << QList<JQNetworkLanInterface>{loopback()}
                                   << QStringList{"127.0.0.1/255.255.255.255/255.255.255.255/0"};
}

void JQNetworkLanTest::lanAddressEntries()
{
    QFETCH(QList<JQNetworkLanInterface>, interfaces);
    QFETCH(QStringList, entries);

    QStringList actual;
    for (const auto &entry : JQNetworkLan::lanAddressEntries(interfaces)) {
        actual.push_back(QStringLiteral("%1/%2/%3/%4")
                             .arg(entry.ip.toString(), entry.netmask.toString(), entry.ipSegment.toString())
                             .arg(entry.isVmAddress ? 1 : 0));
    }
    QCOMPARE(actual, entries);
}

void JQNetworkLanTest::matchAddress_data()
{
    QTest::addColumn<QStringList>("ipList");
    QTest::addColumn<QList<JQNetworkLanInterface>>("interfaces");
    QTest::addColumn<QString>("match");

    const QList<JQNetworkLanInterface> lan{ethernet()};
    QTest::newRow("same segment") << QStringList{"192.168.1.200"} << lan << "192.168.1.200";
    QTest::newRow("first matching address wins") << QStringList{"10.0.0.1", "192.168.1.7", "192.168.1.8"} << lan
                                                 << "192.168.1.7";
    QTest::newRow("other segment") << QStringList{"192.168.2.7"} << lan << "";
    QTest::newRow("only the VM adapter's segment")
        << QStringList{"192.168.56.20"} << QList<JQNetworkLanInterface>{vmAdapter(), ethernet()} << "";
    QTest::newRow("local host always matches") << QStringList{"127.0.0.1"} << lan << "127.0.0.1";
    QTest::newRow("local host with no LAN")
        << QStringList{"127.0.0.1"} << QList<JQNetworkLanInterface>{loopback()} << "127.0.0.1";
    QTest::newRow("nothing matches with no LAN")
        << QStringList{"192.168.1.20"} << QList<JQNetworkLanInterface>{loopback()} << "";
    QTest::newRow("empty list") << QStringList{} << lan << "";
}

void JQNetworkLanTest::matchAddress()
{
    QFETCH(QStringList, ipList);
    QFETCH(QList<JQNetworkLanInterface>, interfaces);
    QFETCH(QString, match);

    QList<QHostAddress> addresses;
    for (const auto &ip : ipList) {
        addresses.push_back(QHostAddress(ip));
    }
    const auto result = JQNetworkLan::matchAddress(addresses, JQNetworkLan::lanAddressEntries(interfaces));
    QCOMPARE(result, match.isEmpty() ? QHostAddress() : QHostAddress(match));
}

QTEST_GUILESS_MAIN(JQNetworkLanTest)
#include "jqnetworklantest.moc"
