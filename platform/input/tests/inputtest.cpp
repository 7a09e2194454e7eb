// The parts of the input service that need no display: the bookkeeping of
// sent events, the uinput encoding and device writes, the simulated
// backend, and the choice of backend.
#include "platform/input/input_sim.h"
#include "platform/input/sentinputlog.h"
#include "platform/input/uinputdevice.h"
#include "platform/input/uinputencoder.h"
#include "platform/input/virtualkeys.h"

#include <QtTest>

#include <linux/input.h>
#include <unistd.h>

using platform::DeviceEvent;
using platform::InputEvent;
using platform::ObservedInput;
namespace MouseFlag = platform::MouseFlag;
namespace vk = platform::vk;

Q_DECLARE_METATYPE(QVector<platform::InputEvent>)
Q_DECLARE_METATYPE(std::vector<platform::DeviceEvent>)

namespace {

const DeviceEvent kSyn{EV_SYN, SYN_REPORT, 0};

DeviceEvent key(int code, int value)
{
    return {EV_KEY, quint16(code), value};
}
DeviceEvent rel(int axis, int value)
{
    return {EV_REL, quint16(axis), value};
}

} // namespace

class InputTest : public QObject
{
    Q_OBJECT

private slots:
    void sentLogClaimsEachEventOnce()
    {
        qint64 now = 0;
        platform::SentInputLog log([&now] { return now; });
        log.record(ObservedInput::Button, 3, true);
        log.record(ObservedInput::Button, 3, false);
        log.record(ObservedInput::Button, 3, true);

        QVERIFY(!log.claim({ObservedInput::Button, 1, true}));
        QVERIFY(!log.claim({ObservedInput::Key, 3, true}));
        QVERIFY(log.claim({ObservedInput::Button, 3, true}));
        QVERIFY(log.claim({ObservedInput::Button, 3, true}));
        QVERIFY(!log.claim({ObservedInput::Button, 3, true})); // both presses claimed
        QCOMPARE(log.size(), 1);

        // Unclaimed entries expire: a later identical event of another
        // program is not taken for ours.
        now += platform::SentInputLog::kLifetimeMs + 1;
        QVERIFY(!log.claim({ObservedInput::Button, 3, false}));
        QCOMPARE(log.size(), 0);
    }

    void sentLogIsBounded()
    {
        platform::SentInputLog log([] { return qint64(0); });
        for (int i = 0; i < platform::SentInputLog::kMaxEntries + 10; ++i)
            log.record(ObservedInput::Key, i, true);
        QCOMPARE(log.size(), platform::SentInputLog::kMaxEntries);
        // The oldest went first.
        QVERIFY(!log.claim({ObservedInput::Key, 9, true}));
        QVERIFY(log.claim({ObservedInput::Key, 10, true}));
    }

    void virtualKeysHaveAPosition()
    {
        // Every key the program sends can fall back to a key position.
        for (quint16 key : {quint16('A'), quint16('Z'), quint16('0'), quint16(vk::LControl), quint16(vk::LMenu),
                            quint16(vk::Menu), quint16(vk::LShift), quint16(vk::Tab), quint16(vk::F4),
                            quint16(vk::LWin), quint16(vk::Apps), quint16(vk::OemPlus), quint16(vk::OemMinus),
                            quint16(vk::MediaPlayPause), quint16(vk::MediaStop), quint16(vk::VolumeMute),
                            quint16(vk::VolumeUp), quint16(vk::VolumeDown)}) {
            const platform::VirtualKeyInfo *info = platform::virtualKeyInfo(key);
            QVERIFY2(info, qPrintable(QString::number(key)));
            QVERIFY(qstrlen(info->keyName) > 0);
            QVERIFY(info->evdevCode > 0);
        }
        QCOMPARE(platform::virtualKeyInfo('C')->evdevCode, quint16(KEY_C));
        QCOMPARE(QByteArray(platform::virtualKeyInfo('C')->keyName), QByteArray("AB03"));
        QVERIFY(!platform::virtualKeyInfo(7));
        QVERIFY(!platform::virtualKeyInfo(255));
    }

    void uinputEncoding_data()
    {
        QTest::addColumn<QVector<InputEvent>>("events");
        QTest::addColumn<std::vector<DeviceEvent>>("expected");
        QTest::addColumn<QStringList>("observed");

        QTest::newRow("Ctrl+C") << QVector<InputEvent>{InputEvent::key(vk::LControl, false), InputEvent::key('C', false),
                                                       InputEvent::key('C', true), InputEvent::key(vk::LControl, true)}
                                << std::vector<DeviceEvent>{key(KEY_LEFTCTRL, 1), kSyn, key(KEY_C, 1), kSyn,
                                                            key(KEY_C, 0), kSyn, key(KEY_LEFTCTRL, 0), kSyn}
                                << QStringList{"key 37 down", "key 54 down", "key 54 up", "key 37 up"};
        QTest::newRow("right click, press and release in their own frames")
            << QVector<InputEvent>{InputEvent::mouse(MouseFlag::RightDown | MouseFlag::RightUp)}
            << std::vector<DeviceEvent>{key(BTN_RIGHT, 1), kSyn, key(BTN_RIGHT, 0), kSyn}
            << QStringList{"button 3 down", "button 3 up"};
        QTest::newRow("back and forward")
            << QVector<InputEvent>{InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, platform::kXButton1),
                                   InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, platform::kXButton2)}
            << std::vector<DeviceEvent>{key(BTN_SIDE, 1), kSyn, key(BTN_SIDE, 0), kSyn, key(BTN_EXTRA, 1), kSyn,
                                        key(BTN_EXTRA, 0), kSyn}
            << QStringList{"button 8 down", "button 8 up", "button 9 down", "button 9 up"};
        QTest::newRow("wheel up: a notch and its high-resolution delta")
            << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, 120)}
            << std::vector<DeviceEvent>{rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120), kSyn}
            << QStringList{"button 4 down", "button 4 up"};
        QTest::newRow("half notches: high resolution at once, the notch when whole")
            << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, -60), InputEvent::mouse(MouseFlag::Wheel, -60)}
            << std::vector<DeviceEvent>{rel(REL_WHEEL_HI_RES, -60), kSyn, rel(REL_WHEEL, -1),
                                        rel(REL_WHEEL_HI_RES, -60), kSyn}
            << QStringList{"button 5 down", "button 5 up"};
        QTest::newRow("wheel left")
            << QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, -120)}
            << std::vector<DeviceEvent>{rel(REL_HWHEEL, -1), rel(REL_HWHEEL_HI_RES, -120), kSyn}
            << QStringList{"button 6 down", "button 6 up"};
        QTest::newRow("relative move")
            << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Move, 0, 5, -3)}
            << std::vector<DeviceEvent>{rel(REL_X, 5), rel(REL_Y, -3), kSyn} << QStringList{"motion"};
    }
    void uinputEncoding()
    {
        QFETCH(QVector<InputEvent>, events);
        QFETCH(std::vector<DeviceEvent>, expected);
        QFETCH(QStringList, observed);
        // Without a display the keys take their US positions.
        platform::UinputEncoder encoder([](quint16 v) {
            const platform::VirtualKeyInfo *info = platform::virtualKeyInfo(v);
            return info ? int(info->evdevCode) : 0;
        });
        std::vector<DeviceEvent> out;
        QStringList seen;
        const platform::ObservedSink sink = [&seen](ObservedInput::Kind kind, int detail, bool press) {
            if (kind == ObservedInput::Motion)
                seen << QStringLiteral("motion");
            else
                seen << QStringLiteral("%1 %2 %3")
                            .arg(kind == ObservedInput::Key ? "key" : "button")
                            .arg(detail)
                            .arg(press ? "down" : "up");
        };
        for (const InputEvent &e : events) {
            QString error;
            QVERIFY2(encoder.encode(e, &out, sink, &error), qPrintable(error));
        }
        QCOMPARE(out, expected);
        QCOMPARE(seen, observed);
    }

    void uinputRefusesWhatItCannotExpress()
    {
        platform::UinputEncoder encoder([](quint16) { return 0; });
        std::vector<DeviceEvent> out;
        QString error;
        QVERIFY(!encoder.encode(InputEvent::key('C', false), &out, {}, &error));
        QVERIFY(error.contains(QLatin1String("virtual key 67")));
        QVERIFY(!encoder.encode(InputEvent::mouse(MouseFlag::Move | MouseFlag::Absolute | MouseFlag::LeftDown, 0,
                                                  100, 100),
                                &out, {}, &error));
        QVERIFY(out.empty());
    }

    void uinputDeviceWritesInputEventRecords()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        platform::UinputDevice device;
        device.adopt(fds[1]);
        QString error;
        QVERIFY(device.write({key(BTN_LEFT, 1), kSyn, key(BTN_LEFT, 0), kSyn}, &error));
        input_event records[4];
        QCOMPARE(read(fds[0], records, sizeof records), ssize_t(sizeof records));
        QCOMPARE(int(records[0].type), EV_KEY);
        QCOMPARE(int(records[0].code), BTN_LEFT);
        QCOMPARE(records[0].value, 1);
        QCOMPARE(int(records[1].type), EV_SYN);
        QCOMPARE(records[2].value, 0);
        QCOMPARE(records[0].time.tv_sec, 0L); // the kernel stamps them
        ::close(fds[0]);
    }

    void backendChoice()
    {
        // No writable uinput node (these machines have none): XTest.
        QVERIFY(!platform::uinputUsable(QStringLiteral("/nonexistent/uinput")));
        QCOMPARE(platform::createLinuxInput(QStringLiteral("/nonexistent/uinput"))->describe(),
                 QStringLiteral("XTest"));
        // A node that cannot be opened as uinput reports NotAvailable, not a crash.
        auto uinput = platform::createUinputInput(QStringLiteral("/nonexistent/uinput"));
        QCOMPARE(uinput->send({InputEvent::key('C', false)}).status, platform::ActionResult::NotAvailable);
    }

    void simulatedInputRecords()
    {
        platform::SimInput input;
        QVERIFY(input.send({InputEvent::mouse(MouseFlag::HWheel, -120)}).ok());
        QCOMPARE(input.takeEvents(), (QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, -120)}));
        QVERIFY(input.claimOwnEvent({ObservedInput::Button, 6, true}));
        QVERIFY(input.claimOwnEvent({ObservedInput::Button, 6, false}));
        QVERIFY(!input.claimOwnEvent({ObservedInput::Button, 6, true}));

        input.setNotAvailable(QStringLiteral("no display"));
        QCOMPARE(input.send({InputEvent::key('C', false)}).status, platform::ActionResult::NotAvailable);
        QVERIFY(input.events().isEmpty());
    }
};

QTEST_GUILESS_MAIN(InputTest)
#include "inputtest.moc"
