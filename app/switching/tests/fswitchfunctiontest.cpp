// The switching controller against the device simulator: the receiver
// opened and read (and read again after failures), the battery polled, the
// host list published, switching at the edges, and swap/add/remove writing
// the device matrix the mouse keeps.
#include "app/device/tests/devicetestsupport.h"
#include "app/settings/kconfigcommon.h"
#include "app/switching/fswitchfunction.h"
#include "app/switching/hlandevicelist.h"
#include "app/switching/kcloudclipboardmgr.h"
#include "platform/input/input_sim.h"
#include "platform/pointerhook/pointerhook_sim.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

namespace {

constexpr quint32 kRf1 = 0x55667788;
constexpr quint32 kRf2 = 0x0A0B0C0D;

// A facade that records what the bridge asks of it.
class FakeFacade : public KCloudClipboardFacade
{
public:
    QStringList calls;
    QString localIp = QStringLiteral("10.0.0.1");
    void setUserInfo(const QString &info) override { calls << "userInfo " + info; }
    void begin(int type) override { calls << QStringLiteral("begin %1").arg(type); }
    void stop() override { calls << "stop"; }
    void setBuffer(const QString &buffer) override { calls << "buffer " + buffer; }
    bool sendClipboard(const QString &ip) override
    {
        calls << "send " + ip;
        return true;
    }
    bool sendArrayData(const QByteArray &) override { return false; }
    QString getLocalIp() const override { return localIp; }
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class FSwitchFunctionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsTheMouseWhenTheReceiverIsThere();
    void failedReadIsRetried();
    void batteryPolling_data();
    void batteryPolling();
    void edgeSwitchesToTheNeighbour();
    void oneHostCannotSwitch();
    void savedCrossScreenResumes_data();
    void savedCrossScreenResumes();
    void swapWritesTheMatrix();
    void swapGivenUpAfterTenWrites();
    void removeAndAddHosts();
    void lanListWithoutPeers();
    void bridgeTexts();
    void peerArrayIsChecked();
    void arrivalPoint_data();
    void arrivalPoint();
    void arrivalMovesThePointer();

private:
    // A mouse with slots 0..n-1 (this receiver in slot 0) in that order.
    void makeMouse(int hosts);
    void openAndRead();

    std::unique_ptr<SimFixture> m_sim;
    FakeFacade *m_facade = nullptr;
    platform::SimPointerHook *m_hook = nullptr;
    QVector<FScreenInfo> m_screens;
    std::unique_ptr<FSwitchFunction> m_ctl;
    std::unique_ptr<KCloudClipboardMgr> m_bridge;
    std::unique_ptr<QSignalSpy> m_lists;
    std::unique_ptr<QSignalSpy> m_messages;
};

void FSwitchFunctionTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    platform::Services::install(platform::Services::simulatedProfile());
    FakeClock::install();
    m_screens = FDeskTopControl::fromGeometry({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}, {1.0, 1.0});
}

void FSwitchFunctionTest::init()
{
    m_sim = std::make_unique<SimFixture>();
    m_facade = new FakeFacade;
    FSwitchFunction::Parts parts;
    auto hook = std::make_unique<platform::SimPointerHook>();
    m_hook = hook.get();
    parts.pointerHook = std::move(hook);
    parts.screens = &m_screens;
    m_ctl = std::make_unique<FSwitchFunction>(std::move(parts));
    m_bridge = std::make_unique<KCloudClipboardMgr>(m_facade, m_ctl.get());
    m_ctl->setBridge(m_bridge.get());
    m_lists = std::make_unique<QSignalSpy>(m_ctl.get(), &FSwitchFunction::sigUpdateList);
    m_messages = std::make_unique<QSignalSpy>(m_ctl.get(), &FSwitchFunction::sigMessage);
}

void FSwitchFunctionTest::cleanup()
{
    m_lists.reset();
    m_messages.reset();
    m_ctl.reset(); // its threads end here, before the bridge and the hardware go
    m_bridge.reset();
    delete m_facade;
    m_sim.reset();
}

void FSwitchFunctionTest::makeMouse(int hosts)
{
    const quint32 rfs[] = {kTestRf, kRf1, kRf2};
    QByteArray matrix(6, char(0xFF));
    for (int i = 0; i < hosts; ++i)
        (*m_sim)->setSlot(i, rfs[i]);
    for (int i = 0; i + 1 < hosts; ++i)
        matrix[i] = char(0x80 + 8 * (i + 1) + i);
    (*m_sim)->setMatrix(matrix);
}

void FSwitchFunctionTest::openAndRead()
{
    m_ctl->checkDeviceState();
    QVERIFY(m_ctl->getOnline());
    QTRY_VERIFY_WITH_TIMEOUT(m_ctl->getHasData(), 5000);
}

void FSwitchFunctionTest::readsTheMouseWhenTheReceiverIsThere()
{
    makeMouse(3);
    (*m_sim)->setBattery(64);
    QSignalSpy position(m_ctl.get(), &FSwitchFunction::sigSetCurrentPosition);
    openAndRead();
    QCOMPARE(m_ctl->getDeviceRF(), kTestRf);
    QCOMPARE(m_ctl->getDevicePID(), 0x2030);
    QCOMPARE(m_ctl->getDeviceArray(), hex("000102"));
    QCOMPARE(m_ctl->getDeviceNumber(), 3);
    QCOMPARE(m_ctl->getBattery(), 64);
    QVERIFY(m_ctl->getMouseCnt());
    QCOMPARE(m_ctl->workStateValue(), int(FSwitchFunction::Polling));
    QVERIFY(m_ctl->pollTimer().isActive());
    QCOMPARE(m_ctl->pollTimer().interval(), 15000);
    QCOMPARE(m_lists->last().at(0).toByteArray(), hex("000102"));
    QCOMPARE(m_lists->last().at(2).toInt(), 0);
    // This computer is the leftmost: only its right edge is active.
    QCOMPARE(position.last().at(0).toBool(), true);
    QCOMPARE(position.last().at(1).toBool(), false);
    const QByteArray rf = m_ctl->getDeviceRFBuffer();
    QCOMPARE(rf.size(), 24);
    QCOMPARE(rf.left(8), hex("4433221188776655"));

    // The receiver goes: back to nothing.
    (*m_sim)->unplug(0);
    m_ctl->onNewDeviceChange(false, QStringLiteral("VID_2F1C&PID_2030&MI_00"));
    QVERIFY(!m_ctl->getOnline());
    QCOMPARE(m_ctl->getBattery(), -1);
    QVERIFY(m_ctl->getDeviceRFBuffer().isEmpty());
    QCOMPARE(m_lists->last().at(0).toByteArray(), hex("00"));
    QVERIFY(m_facade->calls.contains("stop"));
}

void FSwitchFunctionTest::failedReadIsRetried()
{
    makeMouse(2);
    QSignalSpy failures(m_ctl.get(), &FSwitchFunction::sigGetDeviceData);
    openAndRead();
    // Now make the next read fail and ask again, as an arrival of the mouse does.
    (*m_sim)->failNextReads(0, 1000);
    m_ctl->onDeviceSwitch(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(failures.count() >= 1, 5000);
    QCOMPARE(failures.first().at(0).toBool(), false);
    QCOMPARE(failures.first().at(1).toString(), QStringLiteral("Getting mouse data"));
    QVERIFY(m_ctl->retryTimer().isActive());
    QCOMPARE(m_ctl->retryTimer().interval(), 1000);
    (*m_sim)->failNextReads(0, 0);
    m_lists->clear();
    QTRY_VERIFY_WITH_TIMEOUT(!m_lists->isEmpty(), 5000);
    QVERIFY(!m_ctl->retryTimer().isActive());
    QCOMPARE(m_ctl->getDeviceArray(), hex("0001"));
}

void FSwitchFunctionTest::batteryPolling_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("polling");
    QTest::newRow("10 is low") << 10 << 3000 << true;
    QTest::newRow("11 is not") << 11 << 30000 << true;
    QTest::newRow("a failed read stops the polling") << -1 << 5000 << false;
}

void FSwitchFunctionTest::batteryPolling()
{
    QFETCH(int, level);
    QFETCH(int, interval);
    QFETCH(bool, polling);
    makeMouse(2);
    openAndRead();
    if (level >= 0)
        (*m_sim)->setBattery(level);
    else
        (*m_sim)->failNextReads(0, 1000);
    QSignalSpy battery(m_ctl.get(), &FSwitchFunction::batteryChanged);
    m_ctl->pollStep();
    if (level >= 0) {
        QTRY_VERIFY_WITH_TIMEOUT(!battery.isEmpty(), 5000);
        QCOMPARE(m_ctl->getBattery(), level);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!m_ctl->pollTimer().isActive(), 5000);
    }
    QCOMPARE(m_ctl->pollTimer().interval(), interval);
    QCOMPARE(m_ctl->pollTimer().isActive(), polling);
}

void FSwitchFunctionTest::edgeSwitchesToTheNeighbour()
{
    makeMouse(3);
    openAndRead();
    // The LAN knows the computer of slot 1.
    m_bridge->setClipState(true);
    m_bridge->onUpdateDevice({{0, {"10.0.0.1", "here"}}, {1, {"10.0.0.2", "there"}}});
    QCOMPARE(m_ctl->lanDevices().size(), 2);
    QSignalSpy show(m_ctl.get(), &FSwitchFunction::sigShowDialog);
    QVERIFY(m_ctl->startMoveHookFunction());
    QVERIFY(m_ctl->getHook());
    QTRY_VERIFY_WITH_TIMEOUT(m_ctl->detector()->isHooked(), 2000);
    (*m_sim)->clearRequests(0);
    // Left edge: nothing on that side of the leftmost computer.
    for (int i = 0; i < 60; ++i)
        QMetaObject::invokeMethod(m_ctl->detector(), [this] { m_hook->deliver({platform::PointerEvent::Move, 0, 300, false}); },
                                  Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    QVERIFY(show.isEmpty());
    QCOMPARE((*m_sim)->currentSlot(), 0);
    m_ctl->detector()->setSwitchPauseMs(0);
    for (int i = 0; i < 51; ++i)
        QMetaObject::invokeMethod(m_ctl->detector(), [this] { m_hook->deliver({platform::PointerEvent::Move, 3839, 300, false}); },
                                  Qt::BlockingQueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->currentSlot(), 1, 3000);
    QCOMPARE(show.count(), 1);
    // The switch request carries the slot and the position: AD xl xh yl yh id.
    bool found = false;
    for (const QByteArray &request : (*m_sim)->requests(0)) {
        if (request.size() > 6 && quint8(request.at(1)) == 0xAD) {
            found = true;
            QCOMPARE(request.mid(2, 5), hex("ff0e2c0101"));
        }
    }
    QVERIFY(found);
    QVERIFY(m_facade->calls.contains("send 10.0.0.2"));
}

void FSwitchFunctionTest::oneHostCannotSwitch()
{
    makeMouse(1);
    openAndRead();
    QCOMPARE(m_ctl->startMoveHookFunction(), false);
    QCOMPARE(m_messages->last().at(0).toBool(), false);
    QCOMPARE(m_messages->last().at(1).toString(), QStringLiteral("No device can be switched"));
    QVERIFY(!m_ctl->getHook());
}

void FSwitchFunctionTest::savedCrossScreenResumes_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("hosts");
    QTest::addColumn<bool>("hook");
    QTest::newRow("on, two hosts") << true << 2 << true;
    QTest::newRow("on, one host waits silently") << true << 1 << false;
    QTest::newRow("off") << false << 2 << false;
}

void FSwitchFunctionTest::savedCrossScreenResumes()
{
    QFETCH(bool, saved);
    QFETCH(int, hosts);
    QFETCH(bool, hook);
    KConfigCommon::instance()->setScreen(saved);
    makeMouse(hosts);
    openAndRead();
    KConfigCommon::instance()->setScreen(false);
    QCOMPARE(m_ctl->getHook(), hook);
    QVERIFY(m_messages->isEmpty() || m_messages->last().at(1).toString() != QStringLiteral("No device can be switched"));
    // Started once: a second read (the mouse coming back) starts nothing more.
    QSignalSpy starts(m_ctl.get(), &FSwitchFunction::sigHookMove);
    KConfigCommon::instance()->setScreen(saved);
    m_lists->clear();
    m_ctl->onDeviceSwitch(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_lists->isEmpty(), 5000);
    KConfigCommon::instance()->setScreen(false);
    QCOMPARE(starts.count(), 0);
}

void FSwitchFunctionTest::swapWritesTheMatrix()
{
    makeMouse(3);
    openAndRead();
    HLanDeviceList list(nullptr, m_ctl.get());
    m_ctl->startOfflineMode();
    QCOMPARE(list.getItemSize(), 3);
    QCOMPARE(m_ctl->writDeviceArray(3, 1), false);
    // Rows 0 and 2 are slots 0 and 2: the array becomes 02 01 00.
    QVERIFY(list.changeDeviceArray(0, 2));
    QCOMPARE(m_ctl->workStateValue(), int(FSwitchFunction::WritingArray));
    QCOMPARE(m_ctl->writDeviceArray(0, 1), true); // busy: nothing more is sent
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages->isEmpty(), 5000);
    QCOMPARE(m_messages->last().at(1).toString(), QStringLiteral("Switch succeeded"));
    QCOMPARE((*m_sim)->matrix(), hex("8a81ffffffff"));
    QCOMPARE(m_ctl->getDeviceArray(), hex("020100"));
    QCOMPARE(list.items().at(0).deviceID, 2);
    QCOMPARE(list.getCurrentIndex(), 2);
}

void FSwitchFunctionTest::swapGivenUpAfterTenWrites()
{
    makeMouse(2);
    openAndRead();
    (*m_sim)->failNextWrites(0, 1000);
    QVERIFY(m_ctl->writDeviceArray(0, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->count(), 11, 10000);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(m_messages->at(i).at(1).toString(), QStringLiteral("Switch failed. Please click again with the mouse to try"));
    QCOMPARE(m_messages->at(10).at(1).toString(), QString());
    QCOMPARE(m_ctl->workStateValue(), int(FSwitchFunction::Idle));
    QTest::qWait(100);
    QCOMPARE(m_messages->count(), 11);
}

void FSwitchFunctionTest::removeAndAddHosts()
{
    makeMouse(3);
    openAndRead();
    m_ctl->onDeleteID(2);
    QCOMPARE(m_ctl->workStateValue(), int(FSwitchFunction::DeletingId));
    QTRY_COMPARE_WITH_TIMEOUT(m_ctl->getDeviceArray(), hex("0001"), 5000);
    QCOMPARE((*m_sim)->slot(2), 0xFFFFFFFFu);
    QCOMPARE((*m_sim)->matrix(), hex("88ffffffffff"));

    // Pairing put a receiver into slot 2 again: it goes to the right end.
    (*m_sim)->setSlot(2, kRf2);
    m_ctl->setWorkStop(false);
    m_ctl->onPairEnd(true, 2);
    QCOMPARE(m_ctl->workStateValue(), int(FSwitchFunction::AddingId));
    QTRY_COMPARE_WITH_TIMEOUT(m_ctl->getDeviceArray(), hex("000102"), 5000);
    QCOMPARE((*m_sim)->matrix(), hex("8891ffffffff"));
}

void FSwitchFunctionTest::lanListWithoutPeers()
{
    makeMouse(2);
    m_bridge->setClipState(true);
    QSignalSpy lan(m_ctl.get(), &FSwitchFunction::sigUdpateLanList);
    openAndRead();
    QTRY_VERIFY_WITH_TIMEOUT(!lan.isEmpty(), 2000);
    const auto map = lan.last().at(0).value<QMap<int, QStringList>>();
    QCOMPARE(map.size(), 1);
    QCOMPARE(map.value(0).at(0), QStringLiteral("10.0.0.1"));
    QCOMPARE(lan.last().at(1).toInt(), 2);
    QCOMPARE(lan.last().at(3).toByteArray(), hex("0001"));
    // After every read the buffer is announced.
    QCOMPARE(m_facade->calls.filter("buffer ").last(),
             QStringLiteral("buffer 4433221188776655ffffffffffffffffffffffffffffffff-0001"));
}

void FSwitchFunctionTest::bridgeTexts()
{
    // Before the receiver is open.
    QVERIFY(m_bridge->userInformation().startsWith(QStringLiteral("0-0-")));
    m_bridge->begin();
    QCOMPARE(m_facade->calls.at(0), QStringLiteral("userInfo ") + m_bridge->userInformation());
    QCOMPARE(m_facade->calls.at(1), QStringLiteral("begin 1"));
    QCOMPARE(m_facade->calls.at(2), QStringLiteral("buffer -"));
    // One LAN computer: the LAN list stays off.
    QSignalSpy netState(m_bridge.get(), &KCloudClipboardMgr::netStateChanged);
    m_bridge->setNetState(true);
    QCOMPARE(m_bridge->netState(), false);
    QCOMPARE(netState.count(), 1);
    // Two entries with this computer's address: the larger key wins.
    m_bridge->onUpdateDevice({{1, {"10.0.0.1", "a"}}, {3, {"10.0.0.1", "b"}}, {9, {"10.0.0.1", "c"}}});
    QCOMPARE(m_ctl->currentId(), 3);
    QVERIFY(!m_ctl->lanDevices().contains(9));
    m_bridge->stop();
    QCOMPARE(m_bridge->clipState(), false);

    makeMouse(2);
    openAndRead();
    m_bridge->setClipState(true);
    m_bridge->updatAPPdate();
    QCOMPARE(m_facade->calls.last(),
             QStringLiteral("buffer 4433221188776655ffffffffffffffffffffffffffffffff-0001"));
    QCOMPARE(m_bridge->userInformation(), QStringLiteral("2030-11223344-") + m_bridge->getDeviceName());
}

void FSwitchFunctionTest::peerArrayIsChecked()
{
    uint rf[6] = {kTestRf, kRf1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    m_ctl->onUpdateRFbuffer(rf, hex("0007"));
    QCOMPARE(m_ctl->getDeviceNumber(), 0);
    m_ctl->onUpdateRFbuffer(rf, hex("010101"));
    QCOMPARE(m_ctl->getDeviceNumber(), 0);
    m_ctl->onUpdateRFbuffer(rf, hex("0100"));
    QCOMPARE(m_ctl->getDeviceArray(), hex("0100"));
    QCOMPARE(m_ctl->getDeviceRFBuffer().left(4), hex("44332211"));
}

void FSwitchFunctionTest::arrivalPoint_data()
{
    QTest::addColumn<QVector<QRect>>("geometry");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QByteArray>("array");
    QTest::addColumn<int>("current");
    QTest::addColumn<QPoint>("reported");
    QTest::addColumn<QPoint>("expected"); // (-1, -1): not placed

    const QVector<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    QTest::newRow("rightmost: from the left") << two << 1.0 << hex("0001") << 1 << QPoint(1919, 300) << QPoint(2, 300);
    QTest::newRow("leftmost: from the right") << two << 1.0 << hex("0001") << 0 << QPoint(0, 300) << QPoint(3837, 300);
    QTest::newRow("middle, sender's right edge") << two << 1.0 << hex("000102") << 1 << QPoint(1919, 40) << QPoint(2, 40);
    QTest::newRow("middle, sender's left edge") << two << 1.0 << hex("000102") << 1 << QPoint(0, 40) << QPoint(3837, 40);
    QTest::newRow("below this desktop") << two << 1.0 << hex("0100") << 0 << QPoint(1919, 1500) << QPoint(2, 1079);
    QTest::newRow("scaled by two") << QVector<QRect>{QRect(0, 0, 960, 540)} << 2.0 << hex("0001") << 1 << QPoint(1919, 300)
                                   << QPoint(2, 600);
    QTest::newRow("not in the array") << two << 1.0 << hex("0001") << 3 << QPoint(1919, 300) << QPoint(-1, -1);
    QTest::newRow("alone") << two << 1.0 << hex("00") << 0 << QPoint(1919, 300) << QPoint(-1, -1);
}

void FSwitchFunctionTest::arrivalPoint()
{
    QFETCH(QVector<QRect>, geometry);
    QFETCH(qreal, ratio);
    QFETCH(QByteArray, array);
    QFETCH(int, current);
    QFETCH(QPoint, reported);
    QFETCH(QPoint, expected);
    const QVector<FScreenInfo> screens = FDeskTopControl::fromGeometry(geometry, QVector<qreal>(geometry.size(), ratio));
    const std::optional<QPoint> at = FSwitchFunction::arrivalPoint(screens, array, current, reported.x(), reported.y());
    QCOMPARE(at.value_or(QPoint(-1, -1)), expected);
}

void FSwitchFunctionTest::arrivalMovesThePointer()
{
    // The mouse arrives at this computer (slot 1 of 0, 1): the pointer goes to
    // the left edge, through the input service, over the whole desktop.
    auto &input = dynamic_cast<platform::SimInput &>(platform::input());
    input.takeEvents();
    uint rf[6] = {kRf1, kTestRf, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    m_ctl->onUpdateRFbuffer(rf, hex("0001"));
    m_ctl->onNetBuffer({{0, {"10.0.0.2", "there"}}, {1, {"10.0.0.1", "here"}}}, 1);
    m_ctl->onDeviceSwitch(1919, 540);
    QCOMPARE(m_ctl->arrivalCount(), 1);
    QCOMPARE(m_ctl->lastArrival(), QPoint(1919, 540));
    const QVector<platform::InputEvent> sent = input.takeEvents();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].mouseFlags, quint32(platform::MouseFlag::Move | platform::MouseFlag::Absolute));
    // 3840 x 1080 pixels in 0..65535: pixel 2 and row 540.
    QCOMPARE(qint64(sent[0].dx) * 3840 / 65536, 2);
    QCOMPARE(qint64(sent[0].dy) * 1080 / 65536, 540);
}

QTEST_MAIN(FSwitchFunctionTest)
#include "fswitchfunctiontest.moc"
