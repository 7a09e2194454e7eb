// The executor's own rules on simulated services: release orders, the
// spreadsheet scroll, brightness limits and refused ramps, the window rules,
// start with the session, restart, the replay of swallowed buttons and the
// pointer-speed bounds.
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kmousesensitivity.h"
#include "app/capture/kmousesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/common/appconstants.h"
#include "app/settings/kconfigcommon.h"
#include "platform/desktop/desktop_sim.h"
#include "platform/input/input_sim.h"
#include "platform/shell/shell_sim.h"
#include "platform/windows/windows_sim.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using platform::ActionResult;
using platform::InputEvent;
namespace MouseFlag = platform::MouseFlag;
namespace vk = platform::vk;

Q_DECLARE_METATYPE(QVector<platform::InputEvent>)

class KDeviceSimulatorTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<KConfigCommon> m_config;
    platform::SimInput m_input;
    platform::SimWindows m_windows;
    platform::SimDesktop m_desktop;
    platform::SimShell m_shell;
    std::unique_ptr<KWinSimulator> m_win;
    std::unique_ptr<KDeviceSimulator> m_executor;

    static QVector<InputEvent> keys(std::initializer_list<std::pair<quint16, bool>> list)
    {
        QVector<InputEvent> events;
        for (const auto &k : list)
            events << InputEvent::key(k.first, k.second);
        return events;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_config = std::make_unique<KConfigCommon>(m_dir.filePath(QStringLiteral("config")), QLocale(QLocale::English));
        m_config->setBrightness(128);
        KWinSimulator::Environment env;
        env.input = &m_input;
        env.windows = &m_windows;
        env.desktop = &m_desktop;
        env.shell = &m_shell;
        env.programFolder = m_dir.path();
        env.executablePath = QStringLiteral("/opt/zb 310a/ZB310ADriver");
        m_win = std::make_unique<KWinSimulator>(m_config.get(), env);
        m_executor = std::make_unique<KDeviceSimulator>(m_config.get(), m_win.get(), m_input, m_desktop);
        m_input.takeEvents();
        m_desktop.takeRequests();
        m_shell.takeCalls();
        m_windows.takeRequests();
    }
    void cleanup()
    {
        m_executor.reset();
        m_win.reset();
        m_config.reset();
    }

    void keyTypes_data()
    {
        QTest::addColumn<quint32>("captured");
        QTest::addColumn<int>("keyType");
        const QList<QPair<quint32, int>> table = {
            {2, 2}, {4, 3}, {8, 9}, {16, 8}, {0x101, 4}, {0x1FF, 5}, {0x201, 6}, {0x2FF, 7},
            {0x400000CD, 21}, {0x400000B5, 24}, {0x400000B6, 23}, {0x400000B7, 22}, {0x400000E2, 27},
            {0x400000E9, 26}, {0x400000EA, 25}, {0x40000183, 20}, {0x4000018A, 19}, {0x40000223, 18},
            {0x40000224, 16}, {0x40000225, 17}, {1, 1}, {6, 1}, {0x40000000, 1}, {0x400000CE, 1}, {0xFFFFFFFF, 1}};
        for (const auto &entry : table)
            QTest::addRow("0x%x", entry.first) << entry.first << entry.second;
    }
    void keyTypes()
    {
        QFETCH(quint32, captured);
        QFETCH(int, keyType);
        QCOMPARE(KDeviceSimulator::keyTypeOf(captured), keyType);
    }

    // The modifier goes down first and up last; Shift before Ctrl.
    void releaseOrder_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QVector<InputEvent>>("expected");
        QTest::newRow("copy") << 2
                              << keys({{vk::LControl, false}, {'C', false}, {'C', true}, {vk::LControl, true}});
        QTest::newRow("previous tab") << 50
                                      << keys({{vk::LControl, false}, {vk::LShift, false}, {vk::Tab, false},
                                               {vk::Tab, true}, {vk::LShift, true}, {vk::LControl, true}});
        QTest::newRow("close window") << 40
                                      << keys({{vk::LMenu, false}, {vk::F4, false}, {vk::F4, true}, {vk::LMenu, true}});
        QTest::newRow("triple click") << 23
                                      << QVector<InputEvent>(3, InputEvent::mouse(MouseFlag::LeftDown | MouseFlag::LeftUp));
        QTest::newRow("forward") << 28 << QVector<InputEvent>{InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, 2)};
        QTest::newRow("scroll down") << 31 << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, -120)};
    }
    void releaseOrder()
    {
        QFETCH(int, code);
        QFETCH(QVector<InputEvent>, expected);
        QVERIFY(m_executor->performFunction(code).ok());
        QCOMPARE(m_input.takeEvents(), expected);
    }

    // Where the desktop offers the function, it is used; else the keys go.
    void desktopOrKeys()
    {
        QVERIFY(m_executor->performFunction(44).ok());
        QCOMPARE(m_desktop.takeRequests(), QStringList{QStringLiteral("run dialog")});
        QVERIFY(m_input.takeEvents().isEmpty());

        m_desktop.setAvailable(platform::SimDesktop::RunDialog, false);
        QVERIFY(m_executor->performFunction(44).ok());
        QCOMPARE(m_input.takeEvents(),
                 keys({{vk::LWin, false}, {'R', false}, {'R', true}, {vk::LWin, true}}));

        // Lock and zoom have no key sequence to fall back on.
        m_desktop.setAvailable(platform::SimDesktop::Lock, false);
        m_desktop.setAvailable(platform::SimDesktop::Magnifier, false);
        QCOMPARE(m_executor->performFunction(41).status, ActionResult::NotAvailable);
        QCOMPARE(m_executor->performFunction(45).status, ActionResult::NotAvailable);
        QVERIFY(m_input.takeEvents().isEmpty());
    }

    void bindingsFollowTheStore()
    {
        QVERIFY(m_config->setKeyValueWithKeyType(9, 3, false));
        m_executor->onKeyDown(8);
        QVERIFY(m_input.takeEvents().isEmpty()); // not told yet
        m_executor->onConfigChange(9, 3);
        m_executor->onKeyDown(8);
        QCOMPARE(m_input.takeEvents().size(), 4);

        QVERIFY(m_config->setPathByKeyType(9, 3, QStringLiteral("/srv/report.pdf"), false));
        QVERIFY(m_config->setKeyValueWithKeyType(9, 62, false));
        m_executor->onConfigChange(9, 62);
        m_executor->onKeyDown(8);
        QCOMPARE(m_shell.takeCalls(), QStringList{QStringLiteral("open /srv/report.pdf")});
    }

    void spreadsheetScroll()
    {
        const platform::WindowId grid = m_windows.addWindow(QString(), QStringLiteral("EXCEL7"), QRect(0, 0, 800, 600));
        m_windows.addWindow(QString(), QStringLiteral("ScrollBar"), QRect(-30, 580, 100, 20), grid); // too far left
        const platform::WindowId bar =
            m_windows.addWindow(QString(), QStringLiteral("NUIScrollbar"), QRect(-20, 580, 840, 20), grid);
        m_windows.setCursorPos(QPoint(400, 300));

        QVERIFY(m_win->scrollHorizontally(1).ok());
        const auto posted = m_windows.takePostedScrolls();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].window, grid);
        QCOMPARE(posted[0].scrollBar, bar);
        QCOMPARE(posted[0].request, platform::ScrollRequest::LineLeft);
        QCOMPARE(m_input.takeEvents(), QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, -120)});

        // Any other window: only the wheel.
        m_windows.setCursorPos(QPoint(2000, 2000));
        m_windows.addWindow(QString(), QStringLiteral("Notepad"), QRect(1900, 1900, 300, 300));
        QVERIFY(m_win->scrollHorizontally(2).ok());
        QVERIFY(m_windows.takePostedScrolls().isEmpty());
        QCOMPARE(m_input.takeEvents(), QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, 120)});
    }

    void showWindowRules()
    {
        const platform::WindowId own = m_windows.addWindow(QStringLiteral("ZB310ADriver - settings"),
                                                           QStringLiteral("Qt"), QRect(0, 0, 100, 100));
        m_windows.setForeground(own);
        QVERIFY(m_executor->performFunction(48).ok());
        QVERIFY(!m_windows.window(own).maximized);
        QVERIFY(m_executor->performFunction(49).ok());
        QVERIFY(m_windows.window(own).minimized);

        const platform::WindowId other = m_windows.addWindow(QStringLiteral("notes"), QStringLiteral("Editor"),
                                                             QRect(0, 0, 100, 100));
        m_windows.setForeground(other);
        QVERIFY(m_executor->performFunction(48).ok());
        QVERIFY(m_windows.window(other).maximized);
        m_windows.takeRequests();
        QVERIFY(m_executor->performFunction(48).ok()); // already maximised: nothing asked
        QVERIFY(m_windows.takeRequests().isEmpty());

        m_windows.setWindowManager(false);
        QCOMPARE(m_executor->performFunction(49).status, ActionResult::NotAvailable);
    }

    void brightnessLimits()
    {
        for (int i = 0; i < 31; ++i)
            QVERIFY(m_executor->performFunction(13).ok());
        QCOMPARE(m_config->getBrightness(), 252);
        const int ramps = m_desktop.gammaRequests();
        QVERIFY(m_executor->performFunction(13).ok());
        QCOMPARE(m_config->getBrightness(), 252);
        QCOMPARE(m_desktop.gammaRequests(), ramps); // nothing applied
        QCOMPARE(*m_desktop.gammaRamp(), KWinSimulator::brightnessRamp(252));

        for (int i = 0; i < 62; ++i)
            QVERIFY(m_executor->performFunction(14).ok());
        QCOMPARE(m_config->getBrightness(), 4);
        QVERIFY(m_executor->performFunction(14).ok());
        QCOMPARE(m_config->getBrightness(), 4);
        QCOMPARE(*m_desktop.gammaRamp(), KWinSimulator::brightnessRamp(4));
    }

    // A display that refuses the ramp keeps its screen; the level is stored.
    void refusedRampKeepsTheLevel()
    {
        QVERIFY(m_win->brightnessUp().ok());
        const platform::GammaRamp before = *m_desktop.gammaRamp();
        m_desktop.setGammaRefused(true);
        QCOMPARE(m_win->brightnessUp().status, ActionResult::Failed);
        QCOMPARE(m_config->getBrightness(), 136);
        QCOMPARE(*m_desktop.gammaRamp(), before);
        m_desktop.setGammaRefused(false);
        QVERIFY(m_win->brightnessUp().ok());
        QCOMPARE(*m_desktop.gammaRamp(), KWinSimulator::brightnessRamp(140));
    }

    void brightnessRamp()
    {
        const platform::GammaRamp identity = KWinSimulator::brightnessRamp(128);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(identity.red[size_t(i)], quint16(256 * i));
        const platform::GammaRamp bright = KWinSimulator::brightnessRamp(252);
        QCOMPARE(bright.blue[172], quint16(65360));
        QCOMPARE(bright.blue[173], quint16(65535));
        QCOMPARE(KWinSimulator::brightnessRamp(65535).green[255], quint16(65535)); // no overflow
    }

    void autoRun()
    {
        QSignalSpy changed(m_win.get(), &KWinSimulator::sigAutoRunChanged);
        QVERIFY(!m_win->isAutoRun());
        QVERIFY(m_win->setAutoRun(true));
        QVERIFY(m_win->isAutoRun());
        QCOMPARE(m_shell.autoRunExecutable(AppConst::kAppName),
                 QStringLiteral("/opt/zb 310a/ZB310ADriver"));
        QVERIFY(m_win->setAutoRun(false));
        QVERIFY(!m_win->isAutoRun());
        QCOMPARE(changed.count(), 2);
    }

    void restart()
    {
        QVERIFY(!m_win->restartApplication()); // no watcher beside the program
        QVERIFY(m_shell.takeStarted().isEmpty());
        QFile watcher(QDir(m_dir.path()).filePath(QLatin1String(KWinSimulator::kWatcherProgram)));
        QVERIFY(watcher.open(QIODevice::WriteOnly));
        watcher.close();
        QVERIFY(m_win->restartApplication());
        const auto started = m_shell.takeStarted();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].program, watcher.fileName());
        QCOMPARE(started[0].workingDirectory, m_dir.path());
    }

    void replay_data()
    {
        QTest::addColumn<quint32>("captured");
        QTest::addColumn<QVector<InputEvent>>("expected");
        QTest::newRow("right") << 2u << QVector<InputEvent>{InputEvent::mouse(MouseFlag::RightDown | MouseFlag::RightUp)};
        QTest::newRow("middle") << 4u
                                << QVector<InputEvent>{InputEvent::mouse(MouseFlag::MiddleDown | MouseFlag::MiddleUp)};
        QTest::newRow("back") << 8u << QVector<InputEvent>{InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, 1)};
        QTest::newRow("forward") << 16u << QVector<InputEvent>{InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, 2)};
        QTest::newRow("wheel up") << 0x101u << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, 120)};
        QTest::newRow("wheel down") << 0x1FFu << QVector<InputEvent>{InputEvent::mouse(MouseFlag::Wheel, -120)};
        QTest::newRow("wheel right") << 0x201u << QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, 120)};
        QTest::newRow("wheel left") << 0x2FFu << QVector<InputEvent>{InputEvent::mouse(MouseFlag::HWheel, -120)};
        QTest::newRow("left: nothing") << 1u << QVector<InputEvent>{};
        QTest::newRow("media key: nothing") << 0x400000CDu << QVector<InputEvent>{};
    }
    void replay()
    {
        QFETCH(quint32, captured);
        QFETCH(QVector<InputEvent>, expected);
        KMouseSimulator(m_input).replay(captured);
        QCOMPARE(m_input.takeEvents(), expected);
    }

    void pointerSpeed()
    {
        KMouseSensitivity sensitivity(m_desktop);
        QCOMPARE(sensitivity.getSensitivity(), 10);
        QVERIFY(sensitivity.setSensitivity(15));
        QCOMPARE(sensitivity.getSensitivity(), 15);
        QVERIFY(!sensitivity.setSensitivity(0));
        QVERIFY(!sensitivity.setSensitivity(21));
        QCOMPARE(sensitivity.getSensitivity(), 15);
        m_desktop.setPointerSpeedUnreadable(true);
        QCOMPARE(sensitivity.getSensitivity(), 10);
    }
};

QTEST_GUILESS_MAIN(KDeviceSimulatorTest)
#include "kdevicesimulatortest.moc"
