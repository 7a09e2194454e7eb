// KPeerKit through its exported interface only, on a real socket. It sends
// multicast and broadcast, so it runs only inside the private namespace
// network of tests/netns/netns-run.sh (CTest starts it that way).

#include <QNetworkInterface>
#include <QtTest>

#include "discovery/kpeerkit.h"

namespace {

// Collects the signals of one KPeerKit in the test's thread (they are emitted
// in the LAN thread and arrive queued, which needs the registered KLanNode).
struct Recorder : QObject
{
    QList<QPair<QString, KLanNode>> events;
    int listChanged = 0;

    explicit Recorder(KPeerKit *kit)
    {
        connect(kit, &KPeerKit::lanNodeOnlineCallback, this, [this](const KLanNode &n) { events.push_back({"online", n}); });
        connect(kit, &KPeerKit::lanNodeActiveCallback, this, [this](const KLanNode &n) { events.push_back({"active", n}); });
        connect(kit, &KPeerKit::lanNodeOfflineCallback, this, [this](const KLanNode &n) { events.push_back({"offline", n}); });
        connect(kit, &KPeerKit::lanNodeListChangedCallback, this, [this]() { ++listChanged; });
    }

    bool has(const QString &event, const std::function<bool(const KLanNode &)> &test) const
    {
        for (const auto &e : events) {
            if (e.first == event && test(e.second)) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

class KPeerKitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stoppedObjectDoesNothing();
    void beginStopAndOwnNode();
    void othersSeeDestroyedObjectLeaveAtOnce();

private:
    QHostAddress address_;
};

void KPeerKitTest::initTestCase()
{
    // netns-run.sh --each starts this inside a test host and says so.
    address_ = QHostAddress(qEnvironmentVariable("ZB310A_NETNS_ADDRESS"));
    if (qEnvironmentVariableIsEmpty("ZB310A_NETNS_NAME") || address_.isNull()) {
        QSKIP("sends multicast: runs only inside a test host of tests/netns/netns-run.sh --each, as root "
              "(ctest -R kpeerkittest)");
    }
    // Refuse to send anything unless this really is that host: loopback and
    // one interface holding the test address, nothing else.
    for (const auto &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const auto &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.ip() != address_) {
                QFAIL(qPrintable(QStringLiteral("not inside the test host: %1 has %2")
                                     .arg(interface.name(), entry.ip().toString())));
            }
        }
    }
}

void KPeerKitTest::stoppedObjectDoesNothing()
{
    KPeerKit kit;
    Recorder recorder(&kit);
    QVERIFY(QMetaType::type("KLanNode") != QMetaType::UnknownType);
    QVERIFY(!kit.running());
    QVERIFY(!kit.stop());
    kit.setAppData(QStringLiteral("ignored"));
    kit.sendOnline();
    kit.sendOffline();
    QTest::qWait(100);
    QVERIFY(kit.availableLanNodes().isEmpty());
    QVERIFY(recorder.events.isEmpty());
}

void KPeerKitTest::beginStopAndOwnNode()
{
    KPeerKit kit;
    Recorder recorder(&kit);

    QTest::ignoreMessage(QtDebugMsg, "lan begin succeed: true");
    QVERIFY(kit.begin(QStringLiteral("kpeerkittest")));
    QVERIFY(kit.running());
    QVERIFY(!kit.begin(QStringLiteral("again")));

    // Our own announcement comes back to us: the node of this very object.
    const auto self = [](const KLanNode &n) { return n.isSelf; };
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("online", self), 3000);
    const auto nodes = kit.availableLanNodes();
    QCOMPARE(nodes.size(), 1);
    QCOMPARE(nodes[0].isSelf, true);
    QCOMPARE(nodes[0].dutyMark, QStringLiteral("kpeerkittest"));
    QCOMPARE(nodes[0].ipList, QList<QHostAddress>{address_});
    QCOMPARE(nodes[0].matchAddress, address_);
    QCOMPARE(nodes[0].nodeMarkSummary.size(), 32);
    QVERIFY(recorder.listChanged >= 1);

    // New app data is announced at once and raises "online" again.
    kit.setAppData(QStringLiteral("1|2"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("online", [](const KLanNode &n) {
                                 return n.isSelf && n.appendData == QVariant(QStringLiteral("1|2"));
                             }),
                             1000);

    QVERIFY(kit.stop());
    QVERIFY(!kit.running());
    QVERIFY(!kit.stop());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("offline", self), 1000);
    QVERIFY(kit.availableLanNodes().isEmpty());
}

void KPeerKitTest::othersSeeDestroyedObjectLeaveAtOnce()
{
    KPeerKit observer;
    Recorder recorder(&observer);
    QVERIFY(observer.begin(QStringLiteral("observer")));

    auto *leaving = new KPeerKit;
    QVERIFY(leaving->begin(QStringLiteral("leaving")));
    const auto isLeaving = [](const KLanNode &n) { return n.dutyMark == QLatin1String("leaving"); };
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("online", isLeaving), 3000);

    // The destructor hands the LAN node to the event loop, which says goodbye;
    // nothing of it may reach the object that is gone.
    delete leaving;
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("offline", isLeaving), 1000);
    QVERIFY(observer.stop());
}

QTEST_GUILESS_MAIN(KPeerKitTest)
#include "kpeerkittest.moc"
