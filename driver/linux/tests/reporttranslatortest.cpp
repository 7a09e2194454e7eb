#include <QtTest>

#include <linux/input-event-codes.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "driver/linux/reportsource.h"
#include "driver/linux/reporttranslator.h"
#include "driver/linux/systemsink.h"
#include "driver/testsupport/testbytes.h"

using Event = ReportTranslator::Event;
Q_DECLARE_METATYPE(QList<QList<Event>>)

namespace {

const Event kSyn{EV_SYN, SYN_REPORT, 0};

} // namespace

class ReportTranslatorTest : public QObject
{
    Q_OBJECT

private slots:
    void translate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QByteArray>>("reports");
        QTest::addColumn<QList<QList<Event>>>("events");

        const int mouse = int(ReportKind::Mouse), consumer = int(ReportKind::Consumer), system = int(ReportKind::System);
        QTest::newRow("right press with motion and wheel") << mouse
            << QList<QByteArray>{bytes({0x02, 5, 0, 0xFE, 0xFF, 1, 0})}
            << QList<QList<Event>>{{{EV_KEY, BTN_RIGHT, 1}, {EV_REL, REL_X, 5}, {EV_REL, REL_Y, -2}, {EV_REL, REL_WHEEL, 1}, kSyn}};
        QTest::newRow("press then release") << mouse
            << QList<QByteArray>{bytes({0x08, 0, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0, 0})}
            << QList<QList<Event>>{{{EV_KEY, BTN_SIDE, 1}, kSyn}, {{EV_KEY, BTN_SIDE, 0}, kSyn}};
        QTest::newRow("cleared report makes no events") << mouse
            << QList<QByteArray>{bytes({0, 0, 0, 0, 0, 0, 0})} << QList<QList<Event>>{{}};
        QTest::newRow("horizontal wheel only in 7 bytes") << mouse
            << QList<QByteArray>{bytes({0, 0, 0, 0, 0, 0, 0xFF}), bytes({0, 0, 0, 0, 0, 0, 0xFF, 0})}
            << QList<QList<Event>>{{{EV_REL, REL_HWHEEL, -1}, kSyn}, {}};
        QTest::newRow("large motion") << mouse
            << QList<QByteArray>{bytes({0, 0x00, 0x80, 0xFF, 0x7F, 0, 0})}
            << QList<QList<Event>>{{{EV_REL, REL_X, -32768}, {EV_REL, REL_Y, 32767}, kSyn}};
        QTest::newRow("consumer press and release") << consumer
            << QList<QByteArray>{bytes({3, 0xE9, 0}), bytes({3, 0, 0})}
            << QList<QList<Event>>{{{EV_KEY, KEY_VOLUMEUP, 1}, kSyn}, {{EV_KEY, KEY_VOLUMEUP, 0}, kSyn}};
        QTest::newRow("consumer key changes without release") << consumer
            << QList<QByteArray>{bytes({3, 0xE2, 0}), bytes({3, 0xCD, 0})}
            << QList<QList<Event>>{{{EV_KEY, KEY_MUTE, 1}, kSyn}, {{EV_KEY, KEY_MUTE, 0}, {EV_KEY, KEY_PLAYPAUSE, 1}, kSyn}};
        QTest::newRow("short mouse reports ignored") << mouse
            << QList<QByteArray>{bytes({1, 2}), bytes({1, 2, 3, 4, 5})} << QList<QList<Event>>{{}, {}};
        QTest::newRow("system sleep and release") << system
            << QList<QByteArray>{bytes({4, 0x82}), bytes({4, 0})}
            << QList<QList<Event>>{{{EV_KEY, KEY_SLEEP, 1}, kSyn}, {{EV_KEY, KEY_SLEEP, 0}, kSyn}};
        QTest::newRow("other reports make no events") << int(ReportKind::Other)
            << QList<QByteArray>{bytes({9, 1, 0, 2, 0, 0, 0, 0})} << QList<QList<Event>>{{}};
        QTest::newRow("a consumer report read as a mouse report makes nothing") << mouse
            << QList<QByteArray>{bytes({3, 0xE9, 0})} << QList<QList<Event>>{{}};
    }
    void translate()
    {
        QFETCH(int, kind);
        QFETCH(QList<QByteArray>, reports);
        QFETCH(QList<QList<Event>>, events);
        ReportTranslator t;
        for (int i = 0; i < reports.size(); ++i) {
            const auto got = t.translate(ReportKind(kind), reinterpret_cast<const uint8_t *>(reports[i].constData()), size_t(reports[i].size()));
            QCOMPARE(QList<Event>(got.begin(), got.end()), events[i]);
        }
    }

    // The lines of vlusbdriverd --output.
    void reportLogLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("line");
        QTest::newRow("media key") << int(ReportKind::Consumer) << bytes({0x03, 0xE9, 0x00})
                                   << "consumer 03 e9 00: KEY_VOLUMEUP 1";
        QTest::newRow("system key") << int(ReportKind::System) << bytes({0x04, 0x82}) << "system 04 82: KEY_SLEEP 1";
        QTest::newRow("unknown report") << int(ReportKind::Other) << bytes({0x20, 0x01}) << "other 20 01: -";
        QTest::newRow("long report is cut") << int(ReportKind::Other) << QByteArray(70, '\x11')
                                            << "other" + QString(" 11").repeated(64) + " ... (70 bytes): -";
    }
    void reportLogLine()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, report);
        ReportTranslator translator;
        const auto *data = reinterpret_cast<const uint8_t *>(report.constData());
        const size_t length = size_t(report.size());
        const std::string line = ReportLogSink::describe(ReportKind(kind), data, length,
                                                         translator.translate(ReportKind(kind), data, length));
        QTEST(QString::fromStdString(line), "line");
    }

    void findsTheReceiverInSysfs()
    {
        QTemporaryDir sys;
        auto add = [&](const QString &hidraw, const QString &hidId, const QStringList &events) {
            const QString dev = sys.filePath("class/hidraw/" + hidraw + "/device");
            QDir().mkpath(dev);
            QFile f(dev + "/uevent");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("DRIVER=hid-generic\nHID_ID=" + hidId.toLatin1() + "\nHID_NAME=x\n");
            for (const QString &e : events)
                QDir().mkpath(dev + "/input/input9/" + e);
        };
        add("hidraw0", "0003:0000046D:0000C52B", {"event3"});
        add("hidraw1", "0003:00002F1C:00002030", {"event5", "event6"});
        add("hidraw2", "0003:00002F1C:00002031", {});
        add("hidraw3", "0003:00002f1c:00002030", {});
        QFile rd(sys.filePath("class/hidraw/hidraw1/device/report_descriptor"));
        QVERIFY(rd.open(QIODevice::WriteOnly));
        rd.write(QByteArray::fromHex("05010902a101c0"));
        rd.close();
        const std::vector<ReceiverNode> nodes = findReceiverNodes(sys.path().toStdString(), 0x2F1C, 0x2030);
        QCOMPARE(nodes.size(), size_t(2));
        QCOMPARE(nodes[0].hidraw, std::string("/dev/hidraw1"));
        QCOMPARE(nodes[0].evdev, (std::vector<std::string>{"/dev/input/event5", "/dev/input/event6"}));
        QCOMPARE(nodes[0].descriptor, (std::vector<uint8_t>{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0}));
        QCOMPARE(nodes[1].hidraw, std::string("/dev/hidraw3"));
        QVERIFY(nodes[1].evdev.empty());
        QVERIFY(nodes[1].descriptor.empty());
    }
};

namespace QTest {
template <> char *toString(const Event &e)
{
    return qstrdup(QByteArray::number(e.type) + ":" + QByteArray::number(e.code) + "=" + QByteArray::number(e.value));
}
}

QTEST_GUILESS_MAIN(ReportTranslatorTest)
#include "reporttranslatortest.moc"
