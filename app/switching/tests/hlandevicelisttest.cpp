// The multi-host page's rows and their list model.
#include "app/switching/fswitchfunction.h"
#include "app/switching/hlandevicelist.h"
#include "app/switching/hlandevicemodel.h"
#include "platform/pointerhook/pointerhook_sim.h"
#include "platform/services.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using LanMap = QMap<int, QStringList>;

class HLanDeviceListTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offlineRows();
    void lanRows_data();
    void lanRows();
    void swapAsksForTheSlots();
    void deleting();
    void model();

private:
    std::unique_ptr<FSwitchFunction> m_ctl;
    std::unique_ptr<HLanDeviceList> m_list;
};

void HLanDeviceListTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    platform::Services::install(platform::Services::simulatedProfile());
}

void HLanDeviceListTest::init()
{
    FSwitchFunction::Parts parts;
    parts.pointerHook = std::make_unique<platform::SimPointerHook>();
    static const QVector<FScreenInfo> screens = FDeskTopControl::fromGeometry({QRect(0, 0, 800, 600)}, {1.0});
    parts.screens = &screens;
    m_ctl = std::make_unique<FSwitchFunction>(std::move(parts));
    m_list = std::make_unique<HLanDeviceList>(nullptr, m_ctl.get());
}

void HLanDeviceListTest::cleanup()
{
    m_list.reset();
    m_ctl.reset();
}

void HLanDeviceListTest::offlineRows()
{
    emit m_ctl->sigUpdateList(QByteArray::fromHex("020001"), 3, 0);
    const QVector<HLanDeviceItem> rows = m_list->items();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].deviceID, 2);
    QCOMPARE(rows[1].deviceID, 0);
    QCOMPARE(rows[2].deviceID, 1);
    for (const HLanDeviceItem &row : rows) {
        QCOMPARE(row.text, QStringLiteral("???"));
        QCOMPARE(row.address, QStringLiteral("???"));
    }
    QVERIFY(!rows[0].isSelect && rows[1].isSelect && !rows[2].isSelect);
    QCOMPARE(m_list->getCurrentIndex(), 1);
    // A size beyond the buffer gives slot 0 rows; beyond seven, nothing more.
    m_list->updataOfflineDeviceList(QByteArray::fromHex("03"), 100, 3);
    QCOMPARE(m_list->getItemSize(), 7);
    QCOMPARE(m_list->items().at(1).deviceID, 0);
}

void HLanDeviceListTest::lanRows_data()
{
    QTest::addColumn<LanMap>("map");
    QTest::addColumn<QByteArray>("array");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("rows"); // "id text address selected"

    QTest::newRow("one known peer") << LanMap{{1, {"10.0.0.2", "Office-PC"}}} << QByteArray::fromHex("0001") << 1
                                    << QStringList{"0 ??? ? ? ? ? ? 0", "1 Office-PC 10.0.0.2 1"};
    QTest::newRow("short entry counts as none") << LanMap{{0, {"10.0.0.2"}}} << QByteArray::fromHex("00") << 0
                                                << QStringList{"0 ??? ? ? ? ? ? 1"};
    QTest::newRow("empty name") << LanMap{{0, {"10.0.0.2", ""}}} << QByteArray::fromHex("00") << 5
                                << QStringList{"0 ??? 10.0.0.2 0"};
}

void HLanDeviceListTest::lanRows()
{
    QFETCH(LanMap, map);
    QFETCH(QByteArray, array);
    QFETCH(int, current);
    QFETCH(QStringList, rows);
    emit m_ctl->sigUdpateLanList(map, 99, current, array);
    QStringList seen;
    for (const HLanDeviceItem &row : m_list->items())
        seen << QStringLiteral("%1 %2 %3 %4").arg(row.deviceID).arg(row.text, row.address).arg(int(row.isSelect));
    QCOMPARE(seen, rows);
}

void HLanDeviceListTest::swapAsksForTheSlots()
{
    // Rows 2, 0, 1: rows 0 and 2 are slots 2 and 1, neither in the (empty)
    // device array of a controller without a mouse.
    m_list->updataOfflineDeviceList(QByteArray::fromHex("020001"), 3, 0);
    QCOMPARE(m_list->changeDeviceArray(0, 2), false);
    QCOMPARE(m_list->changeDeviceArray(0, 3), false);
    QCOMPARE(m_list->changeDeviceArray(-1, 0), false);
}

void HLanDeviceListTest::deleting()
{
    m_list->initLanDeviceList();
    QCOMPARE(m_list->getItemSize(), 1);
    QCOMPARE(m_list->items().at(0).address, QStringLiteral("???"));
    QVERIFY(m_list->items().at(0).isSelect);
    m_list->deleteItemAt(0);
    m_list->deleteItemAt(); // the placeholder has an empty name but is row 0
    QCOMPARE(m_list->getItemSize(), 1);
    QVERIFY(m_list->insertItemAt());
    QSignalSpy deleted(m_list.get(), &HLanDeviceList::postItemDeleted);
    m_list->deleteItemAt(1);
    QCOMPARE(deleted.count(), 1);
    m_list->deleteItemAt(5);
    QCOMPARE(deleted.count(), 1);
    m_list->resetLanDeviceList();
    QCOMPARE(m_list->getItemSize(), 0);
    QCOMPARE(m_list->getCurrentIndex(), 0);
}

void HLanDeviceListTest::model()
{
    HLanDeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setLanDeviceList(m_list.get());
    emit m_ctl->sigUdpateLanList(LanMap{{1, {"10.0.0.2", "there"}}}, 2, 1, QByteArray::fromHex("0001"));
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex second = model.index(1, 0);
    QCOMPARE(model.data(second, 257).toString(), QStringLiteral("there"));
    QCOMPARE(model.data(second, 258).toString(), QStringLiteral("10.0.0.2"));
    QCOMPARE(model.data(second, 259).toBool(), true);
    QCOMPARE(model.data(second, 260).toInt(), 1);
    QVERIFY(!model.data(second, 261).isValid());
    QCOMPARE(model.roleNames().value(257), QByteArray("text"));
    m_list->insertItemAt();
    QCOMPARE(model.rowCount(), 3);
    m_list->deleteItemAt(2);
    QCOMPARE(model.rowCount(), 2);
    model.setLanDeviceList(nullptr);
    QCOMPARE(model.rowCount(), 0);
    emit m_ctl->sigUpdateList(QByteArray::fromHex("00"), 1, 0);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_MAIN(HLanDeviceListTest)
#include "hlandevicelisttest.moc"
