#include <QtTest>

#include "sim/devicesimulator.h"
#include "platform/hid/tests/hidfixture.h"
#include "driver/linux/reportlayout.h"
#include "driver/testsupport/testbytes.h"

namespace {

ReportLayout layoutOf(const QByteArray &d)
{
    return ReportLayout::parse(reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()));
}

QString describe(const ReportLayout &l)
{
    QStringList parts;
    for (const ReportLayout::Collection &c : l.collections()) {
        QStringList ids;
        for (uint8_t id : c.reportIds)
            ids << QString::number(id, 16);
        parts << QStringLiteral("%1/%2[%3]").arg(c.usagePage, 0, 16).arg(c.usage, 0, 16).arg(ids.join(','));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class ReportLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QString>("collections");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("reemit");

        QTest::newRow("simulated receiver, mouse interface")
            << sim::DeviceSimulator::receiverDescriptor(0) << QStringLiteral("1/2[]") << true << true;
        QTest::newRow("simulated receiver, second interface")
            << sim::DeviceSimulator::receiverDescriptor(1)
            << QStringLiteral("c/1[3] 1/80[4] ff00/e[ba] ff01/0[9]") << true << true;
        QTest::newRow("plain USB mouse")
            << fixture(QStringLiteral("usb-mouse-wheel-pan.rdesc")) << QStringLiteral("1/2[]") << true << true;
        // A numbered mouse report has its ID first: not the form the filter reads.
        QTest::newRow("receiver with a numbered mouse")
            << fixture(QStringLiteral("receiver-mouse-consumer-system.rdesc"))
            << QStringLiteral("1/2[2] c/1[3] 1/80[4]") << true << false;
        QTest::newRow("keyboard")
            << fixture(QStringLiteral("usb-boot-keyboard.rdesc")) << QStringLiteral("1/6[]") << false << false;
        QTest::newRow("vendor interface only")
            << fixture(QStringLiteral("receiver-vendor-collections.rdesc"))
            << QStringLiteral("ff00/1[10] ff00/2[11]") << false << true;
        QTest::newRow("truncated item") << bytes({0x05, 0x01, 0x09, 0x02, 0xA1}) << QString() << false << false;
        QTest::newRow("extended usage") << bytes({0x0B, 0x02, 0x00, 0x01, 0x00, 0xA1, 0x01, 0xC0})
                                        << QStringLiteral("1/2[]") << true << true;
        QTest::newRow("push and pop") << bytes({0x05, 0x0C, 0xA4, 0x05, 0x01, 0xB4, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0xC0})
                                      << QStringLiteral("c/1[3]") << true << true;
    }
    void parse()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(QString, collections);
        QFETCH(bool, filtered);
        QFETCH(bool, reemit);
        QVERIFY(!descriptor.isEmpty());
        const ReportLayout l = layoutOf(descriptor);
        QCOMPARE(describe(l), collections);
        QCOMPARE(l.hasFilteredReports(), filtered);
        QCOMPARE(l.canReemit(), reemit);
    }

    void kindOf_data()
    {
        QTest::addColumn<int>("interfaceNumber"); // of the simulated receiver; -1: no descriptor
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("kind");

        const int mouse = int(ReportKind::Mouse), consumer = int(ReportKind::Consumer),
                  system = int(ReportKind::System), other = int(ReportKind::Other);
        QTest::newRow("mouse report") << 0 << QByteArray(7, 0) << mouse;
        QTest::newRow("mouse interface, short report") << 0 << QByteArray(3, 0) << other;
        QTest::newRow("consumer report") << 1 << bytes({3, 0xE9, 0}) << consumer;
        QTest::newRow("system report") << 1 << bytes({4, 0x82}) << system;
        // As long as a mouse report, but the vendor interrupt channel.
        QTest::newRow("interrupt report 9") << 1 << bytes({9, 1, 0, 2, 0, 0, 0, 0}) << other;
        QTest::newRow("command answer") << 1 << (bytes({0xBA}) + QByteArray(32, 1)) << other;
        QTest::newRow("unknown report ID") << 1 << bytes({7, 1, 2}) << other;
        QTest::newRow("consumer ID, wrong length") << 1 << bytes({3, 1, 2, 3}) << other;
        QTest::newRow("empty report") << 1 << QByteArray() << other;
        QTest::newRow("no descriptor, 3 bytes") << -1 << bytes({3, 0xE9, 0}) << consumer;
        QTest::newRow("no descriptor, 7 bytes") << -1 << QByteArray(7, 0) << mouse;
        QTest::newRow("no descriptor, 2 bytes") << -1 << bytes({4, 0x82}) << other;
    }
    void kindOf()
    {
        QFETCH(int, interfaceNumber);
        QFETCH(QByteArray, report);
        QFETCH(int, kind);
        const ReportLayout l = interfaceNumber < 0 ? ReportLayout()
                                                   : layoutOf(sim::DeviceSimulator::receiverDescriptor(interfaceNumber));
        QCOMPARE(int(l.kindOf(reinterpret_cast<const uint8_t *>(report.constData()), size_t(report.size()))), kind);
    }
};

QTEST_GUILESS_MAIN(ReportLayoutTest)
#include "reportlayouttest.moc"
