#include <QtTest>

#include <linux/input-event-codes.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "reportsource.h"
#include "reporttranslator.h"

using Event = ReportTranslator::Event;
Q_DECLARE_METATYPE(QList<QList<Event>>)

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(v));
    return a;
}

const Event kSyn{EV_SYN, SYN_REPORT, 0};

} // namespace

class ReportTranslatorTest : public QObject
{
    Q_OBJECT

private slots:
    void translate_data()
    {
        QTest::addColumn<QList<QByteArray>>("reports");
        QTest::addColumn<QList<QList<Event>>>("events");

        QTest::newRow("right press with motion and wheel")
            << QList<QByteArray>{bytes({0x02, 5, 0, 0xFE, 0xFF, 1, 0})}
            << QList<QList<Event>>{{{EV_KEY, BTN_RIGHT, 1}, {EV_REL, REL_X, 5}, {EV_REL, REL_Y, -2}, {EV_REL, REL_WHEEL, 1}, kSyn}};
        QTest::newRow("press then release")
            << QList<QByteArray>{bytes({0x08, 0, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0, 0})}
            << QList<QList<Event>>{{{EV_KEY, BTN_SIDE, 1}, kSyn}, {{EV_KEY, BTN_SIDE, 0}, kSyn}};
        QTest::newRow("cleared report makes no events")
            << QList<QByteArray>{bytes({0, 0, 0, 0, 0, 0, 0})} << QList<QList<Event>>{{}};
        QTest::newRow("horizontal wheel only in 7 bytes")
            << QList<QByteArray>{bytes({0, 0, 0, 0, 0, 0, 0xFF}), bytes({0, 0, 0, 0, 0, 0, 0xFF, 0})}
            << QList<QList<Event>>{{{EV_REL, REL_HWHEEL, -1}, kSyn}, {}};
        QTest::newRow("large motion")
            << QList<QByteArray>{bytes({0, 0x00, 0x80, 0xFF, 0x7F, 0, 0})}
            << QList<QList<Event>>{{{EV_REL, REL_X, -32768}, {EV_REL, REL_Y, 32767}, kSyn}};
        QTest::newRow("consumer press and release")
            << QList<QByteArray>{bytes({3, 0xE9, 0}), bytes({3, 0, 0})}
            << QList<QList<Event>>{{{EV_KEY, KEY_VOLUMEUP, 1}, kSyn}, {{EV_KEY, KEY_VOLUMEUP, 0}, kSyn}};
        QTest::newRow("consumer key changes without release")
            << QList<QByteArray>{bytes({3, 0xE2, 0}), bytes({3, 0xCD, 0})}
            << QList<QList<Event>>{{{EV_KEY, KEY_MUTE, 1}, kSyn}, {{EV_KEY, KEY_MUTE, 0}, {EV_KEY, KEY_PLAYPAUSE, 1}, kSyn}};
        QTest::newRow("short reports ignored")
            << QList<QByteArray>{bytes({1, 2}), bytes({1, 2, 3, 4, 5})} << QList<QList<Event>>{{}, {}};
    }
    void translate()
    {
        QFETCH(QList<QByteArray>, reports);
        QFETCH(QList<QList<Event>>, events);
        ReportTranslator t;
        for (int i = 0; i < reports.size(); ++i) {
            const auto got = t.translate(reinterpret_cast<const uint8_t *>(reports[i].constData()), size_t(reports[i].size()));
            QCOMPARE(QList<Event>(got.begin(), got.end()), events[i]);
        }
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
        const ReceiverNodes nodes = findReceiverNodes(sys.path().toStdString(), 0x2F1C, 0x2030);
        QCOMPARE(nodes.hidraw, (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw3"}));
        QCOMPARE(nodes.evdev, (std::vector<std::string>{"/dev/input/event5", "/dev/input/event6"}));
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
