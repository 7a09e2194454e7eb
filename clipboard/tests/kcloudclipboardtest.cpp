// The facade with a scripted LAN: partner choice from the mouse's slot list,
// reconnection, the device map, and who may set anything here.

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include "clipboard/kcloudclipboard.h"
#include "clipboard/koleclipboardmgr.h"
#include "clipboard/koleclipboardmsgserver.h"
#include "platform/clipboard/clipboard_sim.h"
#include "platform/ole/oleclipboard.h"

namespace {

class FakeNode final : public KCloudClipboardNode
{
public:
    QList<KLanNode> nodes;
    QString appData;
    QStringList appDataHistory;
    bool begun = false;

    bool begin(const QString &) override { return begun = true; }
    bool stop() override { return !(begun = false); }
    void sendOffline() override {}
    void setAppData(const QString &data) override
    {
        appData = data;
        appDataHistory << data;
    }
    QList<KLanNode> availableLanNodes() const override { return nodes; }

    KLanNode &add(const QString &address, const QString &dutyMark, const QString &append = QString(), bool self = false)
    {
        KLanNode node;
        node.dutyMark = dutyMark;
        node.matchAddress = QHostAddress(address);
        node.ipList << node.matchAddress;
        node.appendData = append;
        node.isSelf = self;
        nodes << node;
        return nodes.last();
    }
    void online(const QString &address)
    {
        for (const KLanNode &node : qAsConst(nodes)) {
            if (node.matchAddress == QHostAddress(address)) {
                emit lanNodeOnlineCallback(node);
            }
        }
    }
};

// The hexadecimal buffer text for six slots and a device array.
QString bufferText(const QList<quint32> &slotValues, const QByteArray &array = QByteArray("\x01\x02", 2))
{
    QByteArray bytes(24, '\0');
    for (int i = 0; i < 6; ++i) {
        qToLittleEndian<quint32>(slotValues.value(i), bytes.data() + 4 * i);
    }
    return QString::fromLatin1(bytes.toHex()) + QLatin1Char('-') + QString::fromLatin1(array.toHex());
}

} // namespace

class KCloudClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        node_ = nullptr;
        managersMade_ = 0;
        facade_.reset(new KCloudClipboard(
            [this]() { return node_ = new FakeNode; },
            [this](const KOLEClipboardSettings &settings, KOLECLipboardType type) {
                ++managersMade_;
                KOLEClipboardSettings local = settings;
                local.localHost = QStringLiteral("127.0.0.1");
                local.localMsgPort = 0;
                local.localFilePort = 0;
                return new KOLEClipboardMgr(local, type, &clipboard_, &pasteTarget_);
            }));
        facade_->setUserInfo(QStringLiteral("2030-aa01-Office-PC"));
    }
    void cleanup() { facade_.reset(); }

    void userInfo()
    {
        QSignalSpy messages(facade_.get(), &KCloudClipboard::sigMsg);
        facade_->setUserInfo(QStringLiteral("2030-bb"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("[KCloudClipboard] [ERROR] setUserInfo"));
        QCOMPARE(facade_->userInfo(), QStringLiteral("2030-aa01-Office-PC"));
        QCOMPARE(facade_->getLocalIp(), QString());
        facade_->begin(KOLECLipboardPushEveryChange);
        QVERIFY(facade_->running());
        // Before the node has seen itself.
        QCOMPARE(facade_->getLocalIp(), QString());
        node_->add(QStringLiteral("10.0.0.1"), QStringLiteral("2030-aa01-Office-PC"), QString(), true);
        QCOMPARE(facade_->getLocalIp(), QStringLiteral("10.0.0.1"));
        QVERIFY(!facade_->sendClipboard());
        QVERIFY(!facade_->sendArrayData("x"));
    }

    void peerHoldingThisComputerBecomesPartner()
    {
        facade_->begin(KOLECLipboardPushEveryChange);
        node_->add(QStringLiteral("10.0.0.1"), QStringLiteral("2030-aa01-Office-PC"), QString(), true);
        // This side publishes its own list first.
        facade_->setBuffer(bufferText({0xaa01, 0}));
        QCOMPARE(node_->appData, bufferText({0xaa01, 0}));
        QCOMPARE(managersMade_, 0);

        QSignalSpy rf(facade_.get(), &KCloudClipboard::sigUpdateRFBuffer);
        QSignalSpy connectIp(facade_.get(), &KCloudClipboard::sigConnectIP);
        QSignalSpy connected(facade_.get(), &KCloudClipboard::sigConnectChanged);
        QSignalSpy devices(facade_.get(), &KCloudClipboard::sigUpdateDevice);
        node_->add(QStringLiteral("10.0.0.2"), QStringLiteral("2030-bb02-Home-Laptop-2"), bufferText({0xbb02, 0xaa01}, "\x07"));
        node_->online(QStringLiteral("10.0.0.2"));
        QVERIFY(connected.wait(2000));

        QCOMPARE(node_->appData, QString());   // its own list withdrawn
        QCOMPARE(rf.count(), 1);
        QCOMPARE(rf.first().at(1).toByteArray(), QByteArray("\x07"));
        QCOMPARE(facade_->rfList()[0], 0xbb02u);
        QCOMPARE(facade_->rfList()[1], 0xaa01u);
        QCOMPARE(connectIp.count(), 1);
        QCOMPARE(connectIp.first().first().toString(), QStringLiteral("10.0.0.2"));
        QCOMPARE(connected.last().at(0).toBool(), true);
        QCOMPARE(connected.last().at(1).toString(), QStringLiteral("10.0.0.2"));
        QCOMPARE(managersMade_, 1);
        // The device map: names with "-" whole.
        const QMap<int, QStringList> map = facade_->devices();
        QCOMPARE(map.value(0), (QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("Home-Laptop-2")}));
        QCOMPARE(map.value(1), (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("Office-PC")}));
        QVERIFY(devices.count() >= 1);
        QCOMPARE(facade_->manager()->messageServer()->allowedSenders(), QStringList{QStringLiteral("10.0.0.2")});
        QVERIFY(facade_->sendArrayData("array"));
    }

    void partnerStaysAndReturns()
    {
        facade_->begin(KOLECLipboardHoldUntilPushed);
        node_->add(QStringLiteral("10.0.0.1"), QStringLiteral("2030-aa01-Office-PC"), QString(), true);
        node_->add(QStringLiteral("10.0.0.2"), QStringLiteral("2030-bb02-B"), bufferText({0xbb02, 0xaa01, 0xcc03}));
        node_->add(QStringLiteral("10.0.0.3"), QStringLiteral("2030-cc03-C"));
        QSignalSpy connected(facade_.get(), &KCloudClipboard::sigConnectChanged);
        node_->online(QStringLiteral("10.0.0.2"));
        QVERIFY(connected.wait(2000));
        KOLEClipboardMgr *first = facade_->manager();

        // A second qualifying peer: the first partner is reported again and kept.
        connected.clear();
        node_->online(QStringLiteral("10.0.0.3"));
        QVERIFY(connected.wait(2000));
        QCOMPARE(connected.last().at(1).toString(), QStringLiteral("10.0.0.2"));
        QCOMPARE(facade_->manager(), first);
        QCOMPARE(managersMade_, 1);
        // Every computer of the device map may send; nobody else.
        QCOMPARE(facade_->manager()->messageServer()->allowedSenders(), (QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));

        // The partner goes offline, then returns: no new manager.
        connected.clear();
        emit node_->lanNodeOfflineCallback(node_->nodes.at(1));
        QVERIFY(connected.wait(2000));
        QCOMPARE(connected.last().at(0).toBool(), false);
        QCOMPARE(connected.last().at(1).toString(), QStringLiteral("10.0.0.2"));
        QVERIFY(!facade_->isConnected());
        connected.clear();
        node_->online(QStringLiteral("10.0.0.2"));
        QVERIFY(connected.wait(2000));
        QCOMPARE(connected.last().at(0).toBool(), true);
        QCOMPARE(managersMade_, 1);
        QCOMPARE(facade_->manager(), first);

        QVERIFY(facade_->sendClipboard(QStringLiteral("10.0.0.3")));
        QVERIFY(!facade_->sendClipboard(QStringLiteral("10.9.9.9")));

        facade_->stop();
        QVERIFY(!facade_->running());
        QVERIFY(!facade_->manager());
        QCOMPARE(facade_->rfList()[0], 0u);
        QVERIFY(facade_->devices().isEmpty());
    }

    void strangersNeverBecomePartners_data()
    {
        QTest::addColumn<QString>("dutyMark");
        QTest::addColumn<QString>("appData");
        QTest::newRow("other group") << QStringLiteral("2040-bb02-X") << bufferText({0xbb02, 0xaa01});
        QTest::newRow("list without this computer") << QStringLiteral("2030-bb02-X") << bufferText({0xbb02, 0xdd04});
        QTest::newRow("short list") << QStringLiteral("2030-bb02-X") << QStringLiteral("aa01-00");
        QTest::newRow("no list, not in this side's list") << QStringLiteral("2030-ee05-X") << QString();
        QTest::newRow("no list, this computer's own id") << QStringLiteral("2030-aa01-X") << QString();
    }

    void strangersNeverBecomePartners()
    {
        QFETCH(QString, dutyMark);
        QFETCH(QString, appData);
        facade_->begin(KOLECLipboardPushEveryChange);
        node_->add(QStringLiteral("10.0.0.1"), QStringLiteral("2030-aa01-Office-PC"), QString(), true);
        facade_->setBuffer(bufferText({0xaa01, 0xbb02}));
        node_->add(QStringLiteral("10.0.0.9"), dutyMark, appData);
        node_->online(QStringLiteral("10.0.0.9"));
        QTest::qWait(200);
        QCOMPARE(managersMade_, 0);
        QVERIFY(!facade_->isConnected());
        QVERIFY(!facade_->startConnect(QStringLiteral("10.9.9.9")));
        QCOMPARE(managersMade_, 0);
    }

    void ownListFindsPartner()
    {
        // A peer that publishes nothing, standing in this side's list.
        facade_->begin(KOLECLipboardPushEveryChange);
        node_->add(QStringLiteral("10.0.0.1"), QStringLiteral("2030-aa01-Office-PC"), QString(), true);
        node_->add(QStringLiteral("10.0.0.2"), QStringLiteral("2030-bb02-B"));
        QSignalSpy connected(facade_.get(), &KCloudClipboard::sigConnectChanged);
        facade_->setBuffer(bufferText({0xaa01, 0xbb02}));
        QCOMPARE(connected.count(), 1);
        QCOMPARE(facade_->connectedIp(), QStringLiteral("10.0.0.2"));
        QCOMPARE(node_->appData, bufferText({0xaa01, 0xbb02}));
    }

private:
    platform::SimClipboard clipboard_;
    platform::SimOleClipboard pasteTarget_;
    std::unique_ptr<KCloudClipboard> facade_;
    FakeNode *node_ = nullptr;
    int managersMade_ = 0;
};

QTEST_GUILESS_MAIN(KCloudClipboardTest)
#include "kcloudclipboardtest.moc"
