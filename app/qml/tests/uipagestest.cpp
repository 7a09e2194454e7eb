// The whole interface on a virtual X server: every page, panel, dialog and
// pop-up opened in turn in one language at one scale (ZB310A_UI_LANGUAGE,
// ZB310A_UI_SCALE), with no warning printed, the key texts on screen and a
// screenshot of each; and the flows that reach the back end through the
// program's own objects on its simulated hardware (the -simulator devices):
// the battery, a bound button clicked on the mouse, pairing, the computers of
// the multi-host panel and their order in the mouse, the account against the
// reference service, the language.
#include "app/cloud/tests/accountserverprocess.h"
#include "app/capture/kmousesensitivity.h"
#include "app/capture/kwinsimulator.h"
#include "app/common/kappcommon.h"
#include "app/common/kmsgmanager.h"
#include "app/device/kdeviceclock.h"
#include "app/qml/tests/uitestsupport.h"
#include "app/settings/kconfigcommon.h"
#include "app/shell/appmanager.h"
#include "app/shell/demodevices.h"
#include "app/shell/scenegraphchoice.h"
#include "app/switching/fswitchfunction.h"
#include "app/switching/hlandevicelist.h"
#include "app/switching/kcloudclipboardmgr.h"
#include "sim/devicesimulator.h"
#include "sim/simscript.h"
#include "tests/x11/rawrecorder.h"

#include <QApplication>
#include <QQmlContext>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QtQml>

#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr quint32 kReceiverRf = DemoDevices::kReceiverRfAddress;
// Receivers of two other computers paired with the same mouse.
constexpr quint32 kLeftRf = 0x11223344;
constexpr quint32 kRightRf = 0x55667788;
constexpr quint32 kEmptySlot = sim::DeviceSimulator::kEmptySlot;

// Whether this process has a network of its own (loopback only), where the
// LAN search that clipboard sharing starts cannot reach any real network.
bool &privateNetwork()
{
    static bool inside = false;
    return inside;
}

// Moves the process into a new network namespace whose loopback is up and
// carries multicast (the LAN search joins a group). Needs root; must run
// before any thread starts (a namespace is per thread).
bool enterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ready = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_MULTICAST;
    ready = ready && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    // 224.0.0.0/4 through loopback.
    rtentry route{};
    auto *destination = reinterpret_cast<sockaddr_in *>(&route.rt_dst);
    destination->sin_family = AF_INET;
    destination->sin_addr.s_addr = htonl(0xE0000000);
    auto *mask = reinterpret_cast<sockaddr_in *>(&route.rt_genmask);
    mask->sin_family = AF_INET;
    mask->sin_addr.s_addr = htonl(0xF0000000);
    reinterpret_cast<sockaddr_in *>(&route.rt_gateway)->sin_family = AF_INET;
    route.rt_flags = RTF_UP;
    char loopback[] = "lo";
    route.rt_dev = loopback;
    ready = ready && ioctl(fd, SIOCADDRT, &route) == 0;
    close(fd);
    return ready;
}

QString T(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

// Device pauses pass twenty times faster: a pairing that never completes
// gives up in about a second instead of seventeen.
class FastClock : public KDeviceClock
{
public:
    void pause(int ms) override { QThread::msleep(static_cast<unsigned long>(ms / 20)); }
};

} // namespace

class UiPagesTest : public QObject
{
    Q_OBJECT

    QString m_language;
    float m_scale = 1.0f;
    QString m_shots;
    int m_shotNumber = 0;
    AccountServerProcess m_server;
    UiDriver ui;

    // The program's demo hardware: a receiver whose mouse is in slot 0.
    sim::DeviceSimulator &m_sim = *DemoDevices::install()->simulator();
    // Every key and button that reaches the X server.
    RawEventRecorder m_recorder;

    static FSwitchFunction *switching() { return AppManager::instance()->switchFunction(); }

    // Whether the receiver was sent a command (the byte after the report ID).
    bool receiverGot(quint8 command) const
    {
        for (const QByteArray &request : m_sim.requests(0))
            if (request.size() > 1 && quint8(request.at(1)) == command)
                return true;
        return false;
    }

    // The mouse's six host slots and its left-to-right order of them, as
    // pairing would leave them; the mouse then comes to this computer, which
    // reads it again.
    void arrangeHosts(const std::array<quint32, 6> &rfs, const QByteArray &matrix, int current)
    {
        for (int i = 0; i < 6; ++i)
            m_sim.setSlot(i, rfs[size_t(i)]);
        m_sim.setMatrix(matrix);
        const int reads = m_sim.answerCount(0);
        m_sim.switchToSlot(current);
        QTRY_VERIFY(m_sim.answerCount(0) > reads);
        QTRY_COMPARE(switching()->workStateValue(), int(FSwitchFunction::Polling));
    }

    // The slots of the multi-host panel's computers, left to right, as the
    // panel's list holds them.
    QList<int> listedSlots() const
    {
        QQuickItem *list = ui.item(QStringLiteral("lanDeviceList"));
        const auto *model = list ? list->property("model").value<QAbstractItemModel *>() : nullptr;
        QList<int> ids;
        const int role = model ? model->roleNames().key("deviceID", -1) : -1;
        for (int row = 0; model && row < model->rowCount(); ++row)
            ids << model->index(row, 0).data(role).toInt();
        return ids;
    }

    // The keys the X server got since the last call, as "ctrl+", "c-".
    QStringList keysReceived()
    {
        const int ctrl = m_recorder.keycodeOf(0xffe3); // Control_L
        const int c = m_recorder.keycodeOf('c');
        QStringList keys;
        for (const RawEvent &e : m_recorder.drain()) {
            if (e.type != RawEvent::KeyDown && e.type != RawEvent::KeyUp)
                continue;
            const QString name = e.detail == ctrl ? QStringLiteral("ctrl")
                : e.detail == c                 ? QStringLiteral("c")
                                                : QString::number(e.detail);
            keys << name + (e.type == RawEvent::KeyDown ? QStringLiteral("+") : QStringLiteral("-"));
        }
        return keys;
    }

    QQuickWindow *window() const { return ui.window; }
    QString currentPage() const { return ui.window->property("currentPage").toString(); }
    QObject *mainPage() const
    {
        return ui.window->property("pages").toMap().value("Main").value<QObject *>();
    }

    // The screen as it is now: no warning printed since the last look, every
    // key text shown, and a screenshot.
    void look(const QString &name, const QStringList &keyTexts)
    {
        UiDriver::settle();
        const QStringList warnings = WarningCatcher::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(name + ": " + warnings.join("\n")));
        for (const QString &text : keyTexts)
            QVERIFY2(ui.waitText(text, 3000), qPrintable(name + ": text not shown: " + text + "\nshown: "
                                                         + ui.texts().join(" | ")));
        QVERIFY(ui.screenshot(m_shots, QStringLiteral("%1-%2").arg(++m_shotNumber, 2, 10, QChar('0')).arg(name)));
    }

    void closeDialog()
    {
        QVERIFY(ui.click("dialogClose"));
        UiDriver::settle(200);
    }

    bool waitPage(const QString &name, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return currentPage() == name; }, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        m_language = qEnvironmentVariable("ZB310A_UI_LANGUAGE", "en");
        m_scale = qEnvironmentVariable("ZB310A_UI_SCALE", "1").toFloat();
        // The tour (scripts/tour.sh) keeps its screenshots elsewhere.
        m_shots = QStringLiteral("%1/%2-scale%3")
                      .arg(qEnvironmentVariable("ZB310A_SCREENSHOT_DIR", ZB310A_SCREENSHOT_DIR), m_language)
                      .arg(m_scale);
        QDir(m_shots).removeRecursively();
        WarningCatcher::install();

        QVERIFY(m_server.start());
        QVERIFY(m_recorder.start(qgetenv("DISPLAY")));
        KConfigCommon *config = KConfigCommon::instance();
        config->setLanguage(m_language);
        config->setAppValue("/serverUrl", m_server.baseUrl());
        KAppCommon::instance()->setScale(m_scale);

        KDeviceClock::setInstance(std::make_unique<FastClock>());

        // On the virtual X server OpenGL is Mesa's software rasteriser, so the
        // interface takes Qt Quick's software renderer unless told otherwise.
        const bool openglAsked = qgetenv("QT_QUICK_BACKEND") == "opengl";

        AppManager *manager = AppManager::instance();
        QVERIFY(manager->prepare());
        QVERIFY(manager->start());
        QVERIFY(ui.attach(manager->uiManager()->engine()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(window()->rendererInterface()->graphicsApi(),
                 openglAsked ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
        QVERIFY(waitPage("Main"));
    }

    void firstStartShowsTheGuide()
    {
        look("guide-lan", {T("FTipsPopup1", "Use guide"), T("FTipsPopup1", "LAN mode usage conditions"),
                           T("FTipsPopup1", "Help in LAN mode")});
        QVERIFY(KConfigCommon::instance()->getInitStatus());
        QVERIFY(ui.click("tipsNext"));
        look("guide-offline", {T("FTipsPopup2", "Use conditions of offline mode"),
                               T("FTipsPopup2", "Use help in offline mode")});
        QVERIFY(ui.click("tipsPrevious"));
        QVERIFY(ui.waitText(T("FTipsPopup1", "LAN mode usage conditions")));
        closeDialog();
    }

    void welcomePage()
    {
        QMetaObject::invokeMethod(window(), "showPage", Q_ARG(QVariant, "Welcome"));
        QCOMPARE(currentPage(), QString("Welcome"));
        look("welcome", {});
        QMetaObject::invokeMethod(window(), "updatePageFromDevStatus");
        QCOMPARE(currentPage(), QString("Main"));
    }

    void functionPanel()
    {
        look("main-functions",
             {T("PageMainHead", "Sign in"), T("KSyncBtn", "Synchronization"), T("PageMainHead", "About"),
              T("PageMainHead", "2.4MatchCode"), T("PageMainHead", "Configuration"), T("PageMainHead", "Restore"),
              T("PageMainHead", "Cross-screen"), T("ContextMain", "Setting function >> "),
              T("KFuncCommon", "Basic function"), T("KFuncCommon", "Mouse sensitivity"),
              T("FMSCommon", "Right button"), T("FMSCommon", "Roller middle button"), T("FMSCommon", "Scroll left"),
              T("FMSCommon", "Back"), T("ContextMain", "Starts up automatically at boot")});
    }

    void batteryShowsTheMouseLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("low");
        QTest::newRow("64") << 64 << false;
        QTest::newRow("7, low") << 7 << true;
    }
    void batteryShowsTheMouseLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, low);
        // The mouse comes back to this computer, which reads it again.
        m_sim.setBattery(level);
        m_sim.switchToSlot(m_sim.currentSlot());
        QVERIFY(ui.waitText(QStringLiteral("%1%").arg(level)));
        QCOMPARE(ui.item("headBattery")->property("low").toBool(), low);
    }

    void bindingAButtonWritesTheSettings()
    {
        KConfigCommon *config = KConfigCommon::instance();
        QVERIFY(ui.clickText(T("FMSCommon", "Forward")));
        QCOMPARE(config->getCurentKeyType(), 8);
        QVERIFY(ui.click("function_2")); // "Copy"
        QTRY_COMPARE(config->getValueByKeyType(8), 2);
        QVERIFY(ui.waitItem("keyFunction8"));
        QCOMPARE(ui.item("keyFunction8")->property("text").toString(), T("KFuncCommon", "Copy"));
        look("main-bound", {T("KFuncCommon", "Copy")});

        // The next click of that button on the mouse copies, and the system
        // never sees the button.
        keysReceived();
        m_sim.takeSystemMouseReports(0);
        QCOMPARE(sim::SimScript::run(m_sim, "click 16"), QString("ok")); // zb310a-sim click 16: forward
        QStringList keys;
        QTRY_VERIFY_WITH_TIMEOUT((keys += keysReceived()).size() >= 4, 5000);
        QCOMPARE(keys, (QStringList{"ctrl+", "c+", "c-", "ctrl-"}));
        const QList<QByteArray> reports = m_sim.takeSystemMouseReports(0);
        QVERIFY(!reports.isEmpty());
        for (const QByteArray &report : reports)
            QCOMPARE(quint8(report.at(0)) & 0x10, 0);
    }

    void functionMenuGroups()
    {
        QVERIFY(ui.click("menuGroup_topfunc"));
        look("menu-advanced", {T("KFuncCommon", "Play sound"), T("KFuncCommon", "Launch program"),
                               T("KFuncCommon", "Open file"), T("KFuncCommon", "Open directory")});
        QVERIFY(ui.click("function_61"));
        QTRY_COMPARE(KConfigCommon::instance()->getValueByKeyType(8), 61);
        QVERIFY(ui.waitItem("functionBrowse61"));
        QVERIFY(ui.click("menuGroup_mousespeed"));
        look("menu-sensitivity", {T("KItemSensitivity", "Drag the scroll bar to adjust the mouse speed")});
        QVERIFY(ui.waitItem("sensitivitySlider"));

        // The slider shows and sets the pointer speed of the X server.
        KMouseSensitivity *speed = AppManager::instance()->mouseSensitivity();
        QQuickItem *slider = ui.item("sensitivitySlider");
        QCOMPARE(slider->property("value").toInt(), speed->getSensitivity());
        UiDriver::reveal(slider);
        for (const auto &[edge, expected] : {std::pair{0.99, 20}, std::pair{0.01, 1}}) {
            const QPoint at = slider->mapToScene(QPointF(slider->width() * edge, slider->height() / 2)).toPoint();
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
            QTRY_COMPARE(speed->getSensitivity(), expected);
            QCOMPARE(slider->property("value").toInt(), expected);
        }
    }

    void keyboardKeys()
    {
        QVERIFY(ui.click("deviceKeyboard"));
        look("keyboard", {T("KKBCommon", "Homepage"), T("KKBCommon", "EMail"), T("KKBCommon", "Pause/Play"),
                          T("KKBCommon", "Volume up"), T("KKBCommon", "Mute")});
        QVERIFY(ui.click("mediaKey26"));
        QCOMPARE(KConfigCommon::instance()->getCurentKeyType(), 26);
        QVERIFY(ui.click("deviceMouse"));
        QVERIFY(ui.waitText(T("FMSCommon", "Right button")));
    }

    void startingWithTheSession()
    {
        // An entry in this run's own autostart folder.
        KWinSimulator *win = AppManager::instance()->winSimulator();
        const QDir autostart(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart");
        QVERIFY(!win->isAutoRun());
        QVERIFY(ui.click("autoRun"));
        QTRY_VERIFY(win->isAutoRun());
        QCOMPARE(autostart.entryList({"*.desktop"}).size(), 1);
        QVERIFY(ui.item("autoRun")->property("checked").toBool());
        QVERIFY(ui.click("autoRun"));
        QTRY_VERIFY(!win->isAutoRun());
        QVERIFY(autostart.entryList({"*.desktop"}).isEmpty());
        QVERIFY(!ui.item("autoRun")->property("checked").toBool());
    }

    void synchronisationChoice()
    {
        QVERIFY(ui.click("headSync"));
        look("sync", {T("KSyncWidget", "Download cloud settings"),
                      T("KSyncWidget", "Upload to the current configuration settings")});
        // Logged out, a transfer asks for the account first.
        QVERIFY(ui.click("syncUpload"));
        look("login", {T("KDialogLogin", "LogIn"), T("KDialogLogin", "Register"), T("KDialogLogin", "EMail"),
                       T("KDialogLogin", "Password"), T("KDialogLogin", "Forget password")});
        closeDialog();
    }

    void aboutPanel()
    {
        QVERIFY(ui.click("headAbout"));
        look("about", {T("ContextAbout", "Device"), T("ContextAbout", "Software"),
                       T("ContextAbout", "Velko ZB310A series driver"), T("ContextAbout", "Fireware Version： 1.0.0"),
                       "1.0.3", T("ContextAbout", "1.Product software and driver acquisition"),
                       T("ContextAbout", "4.Anti-counterfeiting certificates of the product that serves you in many ways")});
        QVERIFY(ui.click("aboutReturn"));
        QVERIFY(ui.waitText(T("ContextMain", "Setting function >> ")));
    }

    void pairingTheMouse()
    {
        QVERIFY(ui.click("headPair"));
        look("pair-mouse", {T("ContextPairMouse", "Device ID"), T("ContextPairMouse", "Please select device ID"),
                            T("ContextPairMouse", "start pairing")});
        // Nothing chosen: the prompt, and no pairing.
        m_sim.clearRequests(0);
        QVERIFY(ui.click("pairStart"));
        QVERIFY(!receiverGot(0xA0));
        QCOMPARE(switching()->workStateValue(), int(FSwitchFunction::Polling));

        // Pairing stops the controller's own use of the receiver; "Sure"
        // adds the paired slot to the mouse's host order.
        m_sim.setPairAfterPolls(0, 2);
        QVERIFY(ui.click("pairSlotBox"));
        QVERIFY(ui.clickText(T("ContextPairMouse", "Device 2")));
        QVERIFY(ui.click("pairStart"));
        QVERIFY(ui.waitText(T("FPairSuccess", "After the code matching is successful, click “Sure” to update the matrix information"), 10000));
        QCOMPARE(switching()->workStateValue(), int(FSwitchFunction::Stopped));
        look("pair-success", {T("FPairSuccess", "Succeeded to match the mouse")});
        QCOMPARE(m_sim.slot(1), kReceiverRf);
        QCOMPARE(m_sim.matrix(), QByteArray(6, char(0xFF)));
        QVERIFY(ui.click("pairSuccessSure"));
        QTRY_COMPARE(m_sim.matrix(), QByteArray::fromHex("88ffffffffff")); // slots 0 and 1
        QTRY_COMPARE(switching()->getDeviceArray(), QByteArray::fromHex("0001"));
        QTRY_COMPARE(switching()->workStateValue(), int(FSwitchFunction::Polling));
        look("pair-mouse-done", {T("ContextPairMouse", "Succeeded to match the mouse")});

        // A pairing that never completes: the controller reads the mouse again.
        m_sim.setPairAfterPolls(0, -1);
        QVERIFY(ui.click("pairStart"));
        QVERIFY(ui.waitText(T("ContextPairMouse", "In the progress of matching code")));
        QCOMPARE(switching()->workStateValue(), int(FSwitchFunction::Stopped));
        QVERIFY(ui.waitText(T("ContextPairMouse", "Failed to prepare, please follow the following steps to try again"), 15000));
        look("pair-mouse-failed", {T("MouseCommunitiyNewDevice", "Failed to match"), T("ContextPairMouse", "start pairing")});
        QTRY_COMPARE(switching()->workStateValue(), int(FSwitchFunction::Polling));
        QCOMPARE(m_sim.matrix(), QByteArray::fromHex("88ffffffffff"));
    }

    void pairingTheKeyboard()
    {
        QVERIFY(ui.click("pairTabKeyboard"));
        look("pair-keyboard", {T("ContextPairKeyboard", "设备ID"), T("ContextPairKeyboard", "设备型号"),
                               T("ContextPairKeyboard", "Prepare for matching code")});
        // The switching controller is left alone.
        m_sim.setPairAfterPolls(0, 1);
        QVERIFY(ui.click("pairSlotBox"));
        QVERIFY(ui.clickText(T("ContextPairKeyboard", "设备3")));
        QVERIFY(ui.click("pairStart"));
        QCOMPARE(switching()->workStateValue(), int(FSwitchFunction::Polling));
        QVERIFY(ui.waitText(T("ContextPairKeyboard", "Succeeded to match the keyboard"), 10000));
        QCOMPARE(m_sim.slot(2), kReceiverRf);
        QCOMPARE(switching()->workStateValue(), int(FSwitchFunction::Polling));
        QCOMPARE(m_sim.matrix(), QByteArray::fromHex("88ffffffffff"));
        look("pair-keyboard-done", {});
    }

    void multiHostPanel()
    {
        // Three computers share the mouse, left to right in slots 0, 1 and 2;
        // this one is slot 1.
        arrangeHosts({kLeftRf, kReceiverRf, kRightRf, kEmptySlot, kEmptySlot, kEmptySlot},
                     QByteArray::fromHex("8891ffffffff"), 1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ui.click("headLan"));
        const QString device = T("ContextLanShare", "Device ");
        look("lan-offline", {T("ContextLanShare", "LAN mode"), T("ContextLanShare", "Offline mode"),
                             T("ContextLanShare", "Cross-screen function"), T("KTxtSwitchShared", "Shearboard function"),
                             T("ContextLanShare", "Guidelines"), T("ContextLanShare", "Current device"),
                             device + "1", device + "2", device + "3"});
        QCOMPARE(listedSlots(), (QList<int>{0, 1, 2}));
        QCOMPARE(AppManager::instance()->uiManager()->lanDeviceList()->getCurrentIndex(), 1);

        // LAN mode needs partner computers on the LAN.
        QVERIFY(ui.click("modeLan"));
        look("lan-no-network", {T("ContextLanShare", "Network connection error, please try later")});
        QVERIFY(!KConfigCommon::instance()->getLanMode());

        // A swap through the panel is written to the mouse: slots 1, 0, 2.
        QVERIFY(ui.click("lanChange0"));
        QTRY_COMPARE(m_sim.matrix(), QByteArray::fromHex("8190ffffffff"));
        QVERIFY(ui.waitText(T("FSwitchFunction", "Switch succeeded")));
        QTRY_COMPARE(listedSlots(), (QList<int>{1, 0, 2}));
        look("lan-swapped", {device + "2", device + "1", device + "3"});

        // Clipboard sharing found this computer and the left one on the LAN,
        // not the right one: LAN mode shows names and addresses.
        switching()->onNetBuffer({{1, {"10.210.0.11", "laptop"}}, {0, {"10.210.0.12", "office-pc"}}}, 1);
        QVERIFY(ui.click("modeLan"));
        QVERIFY(KConfigCommon::instance()->getLanMode());
        look("lan-computers", {T("ContextLanShare", "Device name: ") + "office-pc", T("ContextLanShare", "IP: ") + "10.210.0.11",
                               T("ContextLanShare", "Device name: Device ") + "3", T("ContextLanShare", "Not online")});
        QCOMPARE(listedSlots(), (QList<int>{1, 0, 2}));
        QVERIFY(ui.click("modeOffline"));
        QVERIFY(!KConfigCommon::instance()->getLanMode());
        QVERIFY(ui.waitText(device + "3"));

        // Removing the right-hand computer empties its slot in the mouse.
        QVERIFY(ui.click("lanDelete2"));
        look("delete-device", {T("FDeletePopup", "Delete device"),
                               T("FDeletePopup", "Are you sure you want to remove this device from the list?")});
        QVERIFY(ui.click("deleteSure"));
        QTRY_COMPARE(m_sim.slot(2), kEmptySlot);
        QTRY_COMPARE(m_sim.matrix(), QByteArray::fromHex("81ffffffffff"));
        QTRY_COMPARE(listedSlots(), (QList<int>{1, 0}));

        // Switching at the screen edge, on and off.
        QVERIFY(ui.click("crossScreenSwitch"));
        QTRY_VERIFY(switching()->getHook());
        QVERIFY(KConfigCommon::instance()->getScreenState());
        QVERIFY(ui.click("crossScreenSwitch"));
        QTRY_VERIFY(!switching()->getHook());
        QVERIFY(!KConfigCommon::instance()->getScreenState());

        // With this computer alone there is nothing to switch to: the
        // switch goes back off and says why.
        QVERIFY(ui.click("lanDelete1"));
        QVERIFY(ui.click("deleteSure"));
        QTRY_COMPARE(m_sim.slot(0), kEmptySlot);
        QTRY_COMPARE(listedSlots(), QList<int>{1});
        QVERIFY(ui.click("crossScreenSwitch"));
        QVERIFY(ui.waitText(T("FSwitchFunction", "No device can be switched")));
        QVERIFY(!ui.item("crossScreenSwitch")->property("checked").toBool());
        QVERIFY(!switching()->getHook());
        QVERIFY(!KConfigCommon::instance()->getScreenState());
        look("lan-alone", {T("ContextLanShare", "Current device")});

        QVERIFY(ui.click("lanGuide"));
        QVERIFY(ui.waitText(T("FTipsPopup1", "Use guide")));
        closeDialog();
    }

    void clipboardSharingSwitch()
    {
        if (!privateNetwork())
            QSKIP("clipboard sharing searches the LAN: only in a network of the test's own (needs root)");
        KCloudClipboardMgr *sharing = KCloudClipboardMgr::instance();
        QVERIFY(ui.click("sharedSwitch"));
        QTRY_VERIFY(sharing->clipState());
        QVERIFY(KConfigCommon::instance()->getClipboard());
        // The sharing library reports a partner computer connected.
        emit sharing->connectChanged(true, "10.210.0.12");
        ui.hover(ui.item("sharedSwitch"));
        look("lan-shared-tip", {T("KSharedTipWidget", "本地ip: ") + sharing->getLocalIp(),
                                T("KSharedTipWidget", "连接到: ") + "10.210.0.12", T("KSharedTipWidget", "边缘切换鼠标")});
        QTest::mouseMove(window(), QPoint(5, 5));
        QVERIFY(ui.click("sharedSwitch"));
        QTRY_VERIFY(!sharing->clipState());
        QVERIFY(!KConfigCommon::instance()->getClipboard());
    }

    void restoreDefaults()
    {
        KConfigCommon *config = KConfigCommon::instance();
        config->setKeyValueWithKeyType(9, 24);
        QVERIFY(ui.click("headRestore"));
        look("restore", {T("KDialogReDefault", "Restore"),
                         T("KDialogReDefault", "Restoring the default will clear all settings, are you sure you want to restore the default?")});
        QVERIFY(ui.click("reDefaultSure"));
        QVERIFY(ui.waitText(T("PageMain", "Recovered successfully")));
        QCOMPARE(config->getValueByKeyType(9), 0);
    }

    void accountRegisterLogInAndChangePassword()
    {
        QVERIFY(ui.click("headAccount"));
        QVERIFY(ui.waitItem("loginEmail"));
        // Both checks before sending, with one message.
        QVERIFY(ui.type("loginEmail", "ann@example.comm"));
        QVERIFY(ui.type("loginPassword", "secret1"));
        QVERIFY(ui.click("loginSure"));
        QVERIFY(ui.waitText(T("KDialogLogin", "Mailbox format error or Password must be 6 characters or more")));
        QVERIFY(ui.type("loginEmail", "ann@example.com"));
        QVERIFY(ui.type("loginPassword", "short"));
        QVERIFY(ui.click("loginSure"));
        QVERIFY(ui.waitText(T("KDialogLogin", "Mailbox format error or Password must be 6 characters or more")));

        QVERIFY(ui.click("loginRegister"));
        look("register", {T("KDialogRegister", "Register"), T("KDialogRegister", "NiceName"),
                          T("KDialogRegister", "Email account"), T("KDialogRegister", "Login password"),
                          T("KDialogRegister", "Repeating password")});
        QVERIFY(ui.type("registerNickName", "A"));
        QVERIFY(ui.click("registerSure"));
        QVERIFY(ui.waitText(T("KDialogRegister", "The nickname must be 2 characters or more")));
        QVERIFY(ui.type("registerNickName", "Ann"));
        QVERIFY(ui.type("registerEmail", "ann@example.com"));
        QVERIFY(ui.type("registerPassword", "secret1"));
        QVERIFY(ui.type("registerRePassword", "secret2"));
        QVERIFY(ui.click("registerSure"));
        QVERIFY(ui.waitText(T("KDialogRegister", "The two passwords input are inconsistent")));
        QVERIFY(ui.type("registerRePassword", "secret1"));
        QVERIFY(ui.click("registerSure"));
        QVERIFY(ui.waitText(T("PageMain", "Successful register"), 10000));

        // The login dialog comes back: log in with the new account.
        QVERIFY(ui.type("loginEmail", "ann@example.com"));
        QVERIFY(ui.type("loginPassword", "wrong-one"));
        QVERIFY(ui.click("loginSure"));
        QVERIFY(ui.waitText(T("KNetBase", "Mailbox or password error"), 10000));
        QVERIFY(ui.type("loginPassword", "secret1"));
        QVERIFY(ui.click("loginSure"));
        QVERIFY(ui.waitText(T("PageMain", " Welcome back"), 10000));
        QVERIFY(KConfigCommon::instance()->isLogin());
        QVERIFY(ui.waitText("Ann"));

        QVERIFY(ui.click("headAccount"));
        look("profile", {T("ContextProfile", "Modify password"), T("ContextProfile", "Logout"),
                         T("ContextProfile", "Password:"), T("ContextProfile", "New password:"),
                         T("ContextProfile", "Repeating password:"), T("ContextProfile", "Save")});
        QVERIFY(ui.type("profileOldPassword", "secret1"));
        QVERIFY(ui.type("profileNewPassword", "secret3"));
        QVERIFY(ui.type("profileRePassword", "secret4"));
        QVERIFY(ui.click("profileSave"));
        QVERIFY(ui.waitText(T("ContextProfile", "The two passwords input are inconsistent")));
        QVERIFY(ui.type("profileRePassword", "secret3"));
        QVERIFY(ui.click("profileSave"));
        QVERIFY(ui.waitText(T("ContextProfile", "Successful to modify password"), 10000));

        // Sharing stops when the account logs out.
        if (privateNetwork())
            QVERIFY(KCloudClipboardMgr::instance()->begin());
        QVERIFY(ui.click("profileTab_logout"));
        look("logout", {T("ContextProfile", "Logout"), "Ann"});
        QVERIFY(ui.click("profileLogout"));
        QVERIFY(!KConfigCommon::instance()->isLogin());
        QVERIFY(!KCloudClipboardMgr::instance()->clipState());
        QVERIFY(ui.waitText(T("PageMainHead", "Sign in")));
        QCOMPARE(currentPage(), QString("Main"));
    }

    void accountPasswordReset()
    {
        QVERIFY(ui.click("headAccount"));
        QVERIFY(ui.click("loginForgot"));
        look("forgot-mail", {T("KDialogForgot", "Verification"), T("KViewForgot1", "Email account"),
                             T("KViewForgot1", "In order to protect the account security, we will send a verification code to the mailbox.")});
        QVERIFY(ui.type("forgotEmail", "ann@example"));
        QVERIFY(ui.click("forgotSendSure"));
        QVERIFY(ui.waitText(T("KViewForgot1", "Mailbox error")));
        QVERIFY(ui.type("forgotEmail", "ann@example.com"));
        QVERIFY(ui.click("forgotSendSure"));
        QVERIFY(ui.waitItem("forgotCode", 10000));
        look("forgot-code", {T("KViewForgot2", "Please enter the verification code")});
        QVERIFY(ui.hasText("60s") || ui.hasText("59s"));

        // Letters are refused, digits pass.
        QVERIFY(!ui.type("forgotCode", "12ab"));
        QVERIFY(ui.click("forgotCodeSure"));
        QVERIFY(ui.waitText(T("KViewForgot2", "Please enter the verification code"), 3000));
        QVERIFY(ui.click("forgotHelp"));
        look("forgot-help", {T("KViewForgot5", "1. The email address is not correct"),
                             T("KViewForgot5", "2. Verification mail has not been sent out due to delay and other reasons")});
        QVERIFY(ui.click("forgotBack"));

        const QString code = m_server.lastMailedCode("ann@example.com");
        QCOMPARE(code.size(), 6);
        QVERIFY(ui.type("forgotCode", code));
        QVERIFY(ui.click("forgotCodeSure"));
        QVERIFY(ui.waitItem("forgotNewPassword", 10000));
        look("forgot-password", {T("KDialogForgot", "Reset password"), T("KViewForgot3", "New password")});
        QVERIFY(ui.type("forgotNewPassword", "secret5"));
        QVERIFY(ui.type("forgotRePassword", "secret5"));
        QVERIFY(ui.click("forgotPasswordSure"));
        QVERIFY(ui.waitText(T("KDialogForgot", "successfully"), 10000, true));
        look("forgot-done", {});
        QVERIFY(ui.click("forgotDone"));

        // The new password works.
        QVERIFY(ui.type("loginEmail", "ann@example.com"));
        QVERIFY(ui.type("loginPassword", "secret5"));
        QVERIFY(ui.click("loginSure"));
        QVERIFY(ui.waitText(T("PageMain", " Welcome back"), 10000));
        KConfigCommon::instance()->clearUserInfo();
    }

    void updateAndDriverDialogs()
    {
        AppManager *manager = AppManager::instance();
        emit manager->updater()->sigReturnVersion("9.9.9", "https://downloads.invalid/ZB310ADriver-9.9.9.tar.gz");
        look("update", {T("KDialogUpdate", "New version"), T("KDialogUpdate", "New version update")});
        closeDialog();
        emit KMsgManager::instance()->sigWin7DriverFixDialog();
        look("driver-fix", {T("KDialogDriverFix", "Failed to open Driver"),
                            T("KDialogDriverFix", "clicking the following link downloads")});
        closeDialog();
    }

    void changingTheLanguageAsksForTheRestart()
    {
        const QString other = m_language == "zh" ? "en" : "zh";
        QVERIFY(ui.click("headConfig"));
        QVERIFY(ui.click(other == "zh" ? "languageZh" : "languageEn"));
        look("language", {T("KDialogLanguageTips", "语言已更换，请重启驱动"), T("KDialogLanguageTips", "重启驱动")});
        QCOMPARE(KConfigCommon::instance()->getLanguage(), other);
        // The restart looks for the driver watcher beside the program, which
        // a test program does not have.
        QVERIFY(ui.click("languageRestart"));
        const QStringList warnings = WarningCatcher::take();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("restart: no watcher program at "
                                           + QCoreApplication::applicationDirPath() + "/VLDeviceDriverWatcher"),
                 qPrintable(warnings.first()));
        KConfigCommon::instance()->setLanguage(m_language);
    }

    void unpluggedReceiverShowsTheUnpairPage()
    {
        m_sim.unplug(0);
        QVERIFY(waitPage("Unpair"));
        look("unpair", {T("PageUnpair", "Not detected equipment"),
                        T("PageUnpair", "Make sure that the equipment connection is open")});
        m_sim.plug(0);
        QVERIFY(waitPage("Main"));
    }

    void closingHidesOrMinimises()
    {
        QVERIFY(ui.click("headClose"));
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QTRY_VERIFY(!window()->isVisible());
            emit AppManager::instance()->uiManager()->sigSetWindowStatus(true);
            QTRY_VERIFY(window()->isVisible());
        } else {
            QTRY_COMPARE(window()->visibility(), QWindow::Minimized);
            QVERIFY(window()->isVisible());
        }
        QVERIFY(WarningCatcher::take().isEmpty());
    }

    // Ends the way the program does: the event loop returns and the interface
    // goes before the objects it shows.
    void cleanupTestCase()
    {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!AppManager::instance()->uiManager()->engine());
    }
};

int main(int argc, char *argv[])
{
    // First, while this is the only thread.
    privateNetwork() = enterPrivateNetwork();
    // The program's own start: the renderer is chosen as ZB310ADriver does.
    SceneGraphChoice::startProbe(argc, argv);
    // A private home: settings, the account token's key and the simulator.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    UiPagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "uipagestest.moc"
