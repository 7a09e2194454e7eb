// The XTest backend under a virtual X server: what reaches the server for
// each kind of event, on several keyboard layouts, and the bookkeeping that
// tells our events from everyone else's.
#include "platform/input/input.h"
#include "tests/x11/rawrecorder.h"

#include <QProcess>
#include <QtTest>

using platform::InputEvent;
namespace MouseFlag = platform::MouseFlag;
namespace vk = platform::vk;

Q_DECLARE_METATYPE(QVector<platform::InputEvent>)

namespace {

QVector<InputEvent> chord(std::initializer_list<quint16> keys)
{
    QVector<InputEvent> events;
    for (quint16 k : keys)
        events << InputEvent::key(k, false);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        events << InputEvent::key(*it, true);
    return events;
}

QStringList keyChord(std::initializer_list<int> keycodes)
{
    QStringList lines;
    for (int k : keycodes)
        lines << QStringLiteral("key %1 down").arg(k);
    for (auto it = std::rbegin(keycodes); it != std::rend(keycodes); ++it)
        lines << QStringLiteral("key %1 up").arg(*it);
    return lines;
}

QStringList click(int button, int times = 1)
{
    QStringList lines;
    for (int i = 0; i < times; ++i)
        lines << QStringLiteral("button %1 down").arg(button) << QStringLiteral("button %1 up").arg(button);
    return lines;
}

// X keycodes of the evdev keycode set that every layout here uses.
enum Keycode {
    kCtrl = 37, kAlt = 64, kShift = 50, kTab = 23, kF4 = 70, kSuper = 133, kMenu = 135,
    kA = 38, kC = 54, kQ = 24, kEqual = 21, kMinus = 20, kDeAdd = 35, kDeMinus = 61, kSix = 15,
    kMute = 121, kVolumeDown = 122, kVolumeUp = 123, kPlay = 172, kStop = 174,
};

} // namespace

class InputX11Test : public QObject
{
    Q_OBJECT

private:
    QByteArray m_display; // the fixture's virtual X server
    RawEventRecorder m_recorder;
    std::unique_ptr<platform::Input> m_input;
    QString m_layout;

    bool setLayout(const QString &layout)
    {
        if (layout == m_layout)
            return true;
        const int rc = QProcess::execute(QStringLiteral("setxkbmap"),
                                         {QStringLiteral("-display"), QString::fromLatin1(m_display),
                                          QStringLiteral("-layout"), layout});
        if (rc != 0)
            return false;
        m_layout = layout;
        return true;
    }

private slots:
    void initTestCase()
    {
        m_display = qgetenv("DISPLAY");
        QVERIFY2(!m_display.isEmpty(), "runs on the virtual X server of its test fixture");
        QVERIFY(m_recorder.start(m_display));
        m_input = platform::createXTestInput(m_display);
        m_layout = QStringLiteral("?");
        QVERIFY(setLayout(QStringLiteral("us")));
    }
    void cleanupTestCase()
    {
        // The server is shared with the tests that follow.
        setLayout(QStringLiteral("us"));
    }

    void sequences_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QVector<InputEvent>>("events");
        QTest::addColumn<QStringList>("expected");

        const QString us = QStringLiteral("us");
        QTest::newRow("Ctrl+C") << us << chord({vk::LControl, 'C'}) << keyChord({kCtrl, kC});
        QTest::newRow("Ctrl+A") << us << chord({vk::LControl, 'A'}) << keyChord({kCtrl, kA});
        QTest::newRow("Ctrl+Shift+Tab") << us << chord({vk::LControl, vk::LShift, vk::Tab})
                                        << keyChord({kCtrl, kShift, kTab});
        QTest::newRow("Alt+F4") << us << chord({vk::LMenu, vk::F4}) << keyChord({kAlt, kF4});
        QTest::newRow("Super+D") << us << chord({vk::LWin, 'D'}) << keyChord({kSuper, 40});
        QTest::newRow("menu key") << us << chord({vk::Apps}) << keyChord({kMenu});
        QTest::newRow("Ctrl+plus is Ctrl+= on us") << us << chord({vk::LControl, vk::OemPlus})
                                                   << keyChord({kCtrl, kEqual});
        QTest::newRow("Ctrl+minus") << us << chord({vk::LControl, vk::OemMinus}) << keyChord({kCtrl, kMinus});
        QTest::newRow("play/pause") << us << chord({vk::MediaPlayPause}) << keyChord({kPlay});
        QTest::newRow("stop") << us << chord({vk::MediaStop}) << keyChord({kStop});
        QTest::newRow("mute") << us << chord({vk::VolumeMute}) << keyChord({kMute});
        QTest::newRow("volume up") << us << chord({vk::VolumeUp}) << keyChord({kVolumeUp});
        QTest::newRow("volume down") << us << chord({vk::VolumeDown}) << keyChord({kVolumeDown});

        // The key that types the letter, wherever the layout puts it.
        QTest::newRow("fr: Ctrl+A is the AZERTY a key") << QStringLiteral("fr") << chord({vk::LControl, 'A'})
                                                        << keyChord({kCtrl, kQ});
        QTest::newRow("fr: Ctrl+minus is the 6 key") << QStringLiteral("fr") << chord({vk::LControl, vk::OemMinus})
                                                     << keyChord({kCtrl, kSix});
        QTest::newRow("de: Ctrl+plus is the + key") << QStringLiteral("de") << chord({vk::LControl, vk::OemPlus})
                                                    << keyChord({kCtrl, kDeAdd});
        QTest::newRow("de: Ctrl+minus") << QStringLiteral("de") << chord({vk::LControl, vk::OemMinus})
                                        << keyChord({kCtrl, kDeMinus});
        QTest::newRow("ru,us: Ctrl+C from the Latin group") << QStringLiteral("ru,us")
                                                            << chord({vk::LControl, 'C'}) << keyChord({kCtrl, kC});
        QTest::newRow("ru alone: Ctrl+C at the US position") << QStringLiteral("ru") << chord({vk::LControl, 'C'})
                                                             << keyChord({kCtrl, kC});

        QTest::newRow("left click") << us << QVector<InputEvent>{InputEvent::mouse(MouseFlag::LeftDown | MouseFlag::LeftUp)}
                                    << click(1);
        QTest::newRow("double click") << us
                                      << QVector<InputEvent>{InputEvent::mouse(MouseFlag::LeftDown | MouseFlag::LeftUp),
                                                             InputEvent::mouse(MouseFlag::LeftDown | MouseFlag::LeftUp)}
                                      << click(1, 2);
        QTest::newRow("right click") << us
                                     << QVector<InputEvent>{InputEvent::mouse(MouseFlag::RightDown | MouseFlag::RightUp)}
                                     << click(3);
        QTest::newRow("middle click") << us
                                      << QVector<InputEvent>{InputEvent::mouse(MouseFlag::MiddleDown | MouseFlag::MiddleUp)}
                                      << click(2);
        QTest::newRow("back button") << us
                                     << QVector<InputEvent>{InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp,
                                                                              platform::kXButton1)}
                                     << click(8);
        QTest::newRow("forward button") << us
                                        << QVector<InputEvent>{InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp,
                                                                                 platform::kXButton2)}
                                        << click(9);
        QTest::newRow("wheel up") << us << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, 120)} << click(4);
        QTest::newRow("wheel down") << us << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, -120)} << click(5);
        QTest::newRow("two notches at once") << us << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, 240)}
                                             << click(4, 2);
        QTest::newRow("half notches add up") << us
                                             << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, -60),
                                                                    InputEvent::mouse(MouseFlag::Wheel, -60)}
                                             << click(5);
        QTest::newRow("wheel left") << us << QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, -120)}
                                    << click(6);
        QTest::newRow("wheel right") << us << QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, 120)}
                                     << click(7);
    }
    void sequences()
    {
        QFETCH(QString, layout);
        QFETCH(QVector<InputEvent>, events);
        QFETCH(QStringList, expected);
        QVERIFY(setLayout(layout));
        m_recorder.drain();

        const platform::ActionResult result = m_input->send(events);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        bool drained = false;
        const QVector<RawEvent> seen = m_recorder.drain(5000, &drained);
        QVERIFY(drained);
        QCOMPARE(RawEventRecorder::describe(seen), expected);
    }

    void keyMissingFromLayoutSendsNothing()
    {
        QVERIFY(setLayout(QStringLiteral("us")));
        m_recorder.drain();
        // 7 is no key at all: the Ctrl before it must not stay pressed.
        const platform::ActionResult result =
            m_input->send({InputEvent::key(vk::LControl, false), InputEvent::key(7, false),
                           InputEvent::key(7, true), InputEvent::key(vk::LControl, true)});
        QCOMPARE(result.status, platform::ActionResult::Failed);
        QVERIFY(m_recorder.drain().isEmpty());
    }

    void ownEventsAreClaimedOnce()
    {
        QVERIFY(setLayout(QStringLiteral("us")));
        m_recorder.drain();
        // A backend of its own: nothing sent before counts.
        auto input = platform::createXTestInput(m_display);
        QVERIFY(input->send({InputEvent::mouse(MouseFlag::RightDown | MouseFlag::RightUp)}).ok());
        const QVector<RawEvent> seen = m_recorder.drain();
        QCOMPARE(seen.size(), 2);

        platform::ObservedInput press{platform::ObservedInput::Button, 3, true, seen[0].sourceDevice};
        // Another device's identical press is not ours, and claims nothing.
        platform::ObservedInput fromOtherDevice = press;
        fromOtherDevice.sourceDevice = seen[0].sourceDevice + 100;
        QVERIFY(!input->claimOwnEvent(fromOtherDevice));
        QVERIFY(input->claimOwnEvent(press));
        QVERIFY(!input->claimOwnEvent(press)); // claimed already
        platform::ObservedInput release{platform::ObservedInput::Button, 3, false, seen[1].sourceDevice};
        QVERIFY(input->claimOwnEvent(release));

        // Another XTest client's click comes from the same device, and is not ours.
        m_recorder.clickAsAnotherClient(3);
        const QVector<RawEvent> foreign = m_recorder.drain();
        QCOMPARE(RawEventRecorder::describe(foreign), click(3));
        QCOMPARE(foreign[0].sourceDevice, seen[0].sourceDevice);
        QVERIFY(!input->claimOwnEvent({platform::ObservedInput::Button, 3, true, foreign[0].sourceDevice}));
    }

    void noDisplayIsNotAvailable()
    {
        auto input = platform::createXTestInput(":" + QByteArray::number(9000 + (QCoreApplication::applicationPid() % 900)));
        const platform::ActionResult result = input->send(chord({vk::LControl, 'C'}));
        QCOMPARE(result.status, platform::ActionResult::NotAvailable);
        QVERIFY(result.detail.contains(QLatin1String("cannot open the X display")));
    }
};

QTEST_GUILESS_MAIN(InputX11Test)
#include "inputx11test.moc"
