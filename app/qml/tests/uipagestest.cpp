// The whole interface on a virtual X server: every page, panel, dialog and
// pop-up opened in turn in one language at one scale (ZB310A_UI_LANGUAGE,
// ZB310A_UI_SCALE), with no warning printed, the key texts on screen and a
// screenshot of each; and the flows that reach the back end: pairing on the
// device simulator, the account against the reference service, the language.
#include "app/cloud/tests/accountserverprocess.h"
#include "app/capture/kmousesensitivity.h"
#include "app/capture/kwinsimulator.h"
#include "app/common/kappcommon.h"
#include "app/common/kmsgmanager.h"
#include "app/device/kdeviceclock.h"
#include "app/qml/tests/uitestdoubles.h"
#include "app/qml/tests/uitestsupport.h"
#include "app/settings/kconfigcommon.h"
#include "app/shell/appmanager.h"
#include "app/shell/demodevices.h"
#include "app/shell/scenegraphchoice.h"
#include "sim/devicesimulator.h"

#include <QApplication>
#include <QQmlContext>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QtQml>

namespace {

constexpr quint32 kReceiverRf = DemoDevices::kReceiverRfAddress;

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

// The test doubles, made before the application manager like the program's
// own objects, so that they outlive the interface that uses them.
struct Doubles
{
    TestDoubleSwitchFunction switchFunction;
    TestDoubleCloudClipboardMgr clipboard;
    TestDoubleLanDeviceList lanList;

    static Doubles &instance()
    {
        static Doubles doubles;
        return doubles;
    }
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
    TestDoubleSwitchFunction &m_switch = Doubles::instance().switchFunction;
    TestDoubleCloudClipboardMgr &m_clipboard = Doubles::instance().clipboard;
    TestDoubleLanDeviceList &m_lanList = Doubles::instance().lanList;

    // The multi-host objects: the pages reach them through doubles here
    // (they have their own tests against the device simulator).
    void publishMissing(QQmlContext *context)
    {
        const QList<QPair<QString, QObject *>> always = {
            {"FSwitchFunction", &m_switch}, {"KCloudClipboardMgr", &m_clipboard}, {"h_lanDeviceList", &m_lanList}};
        for (const auto &d : always)
            context->setContextProperty(d.first, d.second);
        // Registered after the program's own type of that name, so the pages get this one.
        static const int registered = qmlRegisterType<TestDoubleLanDeviceModel>("LanDeviceModel", 1, 0, "HLanDeviceModel");
        Q_UNUSED(registered)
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
        publishMissing(manager->uiManager()->engine()->rootContext());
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
        QVERIFY(ui.click("pairStart"));
        QCOMPARE(m_switch.calls.count("setWorkStop(true)"), 0);

        m_sim.setPairAfterPolls(0, 2);
        QVERIFY(ui.click("pairSlotBox"));
        QVERIFY(ui.clickText(T("ContextPairMouse", "Device 2")));
        QVERIFY(ui.click("pairStart"));
        QVERIFY(ui.waitText(T("FPairSuccess", "After the code matching is successful, click “Sure” to update the matrix information"), 10000));
        QVERIFY(m_switch.called("setWorkStop(true)"));
        look("pair-success", {T("FPairSuccess", "Succeeded to match the mouse")});
        QCOMPARE(m_sim.slot(1), kReceiverRf);
        m_switch.calls.clear();
        QVERIFY(ui.click("pairSuccessSure"));
        QCOMPARE(m_switch.calls, QStringList({"setWorkStop(false)", "onPairEnd(true, 1)"}));
        look("pair-mouse-done", {T("ContextPairMouse", "Succeeded to match the mouse")});

        m_sim.setPairAfterPolls(0, -1);
        m_switch.calls.clear();
        QVERIFY(ui.click("pairStart"));
        QVERIFY(ui.waitText(T("ContextPairMouse", "In the progress of matching code")));
        QVERIFY(ui.waitText(T("ContextPairMouse", "Failed to prepare, please follow the following steps to try again"), 15000));
        look("pair-mouse-failed", {T("MouseCommunitiyNewDevice", "Failed to match"), T("ContextPairMouse", "start pairing")});
        QCOMPARE(m_switch.calls, QStringList({"setWorkStop(true)", "setWorkStop(false)", "onPairEnd(false, 1)"}));
    }

    void pairingTheKeyboard()
    {
        QVERIFY(ui.click("pairTabKeyboard"));
        look("pair-keyboard", {T("ContextPairKeyboard", "设备ID"), T("ContextPairKeyboard", "设备型号"),
                               T("ContextPairKeyboard", "Prepare for matching code")});
        m_sim.setPairAfterPolls(0, 1);
        m_switch.calls.clear();
        QVERIFY(ui.click("pairSlotBox"));
        QVERIFY(ui.clickText(T("ContextPairKeyboard", "设备3")));
        QVERIFY(ui.click("pairStart"));
        QVERIFY(ui.waitText(T("ContextPairKeyboard", "Succeeded to match the keyboard"), 10000));
        QVERIFY(m_switch.calls.isEmpty());
        QCOMPARE(m_sim.slot(2), kReceiverRf);
        look("pair-keyboard-done", {});
    }

    void multiHostPanel()
    {
        QVERIFY(ui.click("headLan"));
        look("lan-empty", {T("ContextLanShare", "LAN mode"), T("ContextLanShare", "Offline mode"),
                           T("ContextLanShare", "Cross-screen function"), T("KTxtSwitchShared", "Shearboard function"),
                           T("ContextLanShare", "Guidelines"), T("ContextLanShare", "No Device Connect")});
        QVERIFY(m_lanList.called("initLanDeviceList()"));

        // LAN mode without partner computers.
        QVERIFY(ui.click("modeLan"));
        look("lan-no-network", {T("ContextLanShare", "Network connection error, please try later")});
        QVERIFY(!m_switch.called("startLanMode()"));

        // Offline: three computers, this one in the middle.
        QVERIFY(ui.click("modeOffline"));
        QVERIFY(m_switch.called("startOfflineMode()"));
        m_lanList.setRows({{"???", "???", false, 2}, {"???", "???", true, 0}, {"???", "???", false, 1}});
        m_switch.setHasData(true);
        m_switch.setBattery(80);
        look("lan-offline", {T("ContextLanShare", "Current device"), T("ContextLanShare", "Device ") + "3",
                             T("ContextLanShare", "Device ") + "1", "80%"});

        // LAN mode with names and addresses, one computer not on the LAN.
        m_clipboard.lanComputers = 2;
        QVERIFY(ui.click("modeLan"));
        QVERIFY(m_switch.called("startLanMode()"));
        QVERIFY(KConfigCommon::instance()->getLanMode());
        m_lanList.setRows({{"office-pc", "10.210.0.12", false, 1}, {"laptop", "10.210.0.11", true, 0},
                           {"???", "? ? ? ? ?", false, 2}});
        look("lan-computers", {T("ContextLanShare", "Device name: ") + "office-pc", T("ContextLanShare", "IP: ") + "10.210.0.11",
                               T("ContextLanShare", "Device name: Device ") + "3", T("ContextLanShare", "Not online")});

        QVERIFY(ui.click("lanChange0"));
        QVERIFY(m_lanList.called("changeDeviceArray(0, 1)"));

        QVERIFY(ui.click("lanDelete2"));
        look("delete-device", {T("FDeletePopup", "Delete device"),
                               T("FDeletePopup", "Are you sure you want to remove this device from the list?")});
        QVERIFY(ui.click("deleteSure"));
        QVERIFY(m_switch.called("onDeleteID(2)"));

        QVERIFY(ui.click("crossScreenSwitch"));
        QVERIFY(ui.waitItem("crossScreenSwitch"));
        QVERIFY(m_switch.called("startMoveHookFunction()"));
        QVERIFY(KConfigCommon::instance()->getScreenState());

        // The sharing switch and its tip.
        QVERIFY(ui.click("sharedSwitch"));
        QVERIFY(m_clipboard.called("begin()"));
        QVERIFY(KConfigCommon::instance()->getClipboard());
        emit m_clipboard.connectChanged(true, "10.210.0.12");
        ui.hover(ui.item("sharedSwitch"));
        look("lan-shared-tip", {T("KSharedTipWidget", "本地ip: ") + "10.210.0.11",
                                T("KSharedTipWidget", "连接到: ") + "10.210.0.12", T("KSharedTipWidget", "边缘切换鼠标")});
        QTest::mouseMove(window(), QPoint(5, 5));

        emit m_switch.sigMessage(true, "Switch succeeded");
        QVERIFY(ui.waitText("Switch succeeded"));

        QVERIFY(ui.click("lanGuide"));
        QVERIFY(ui.waitText(T("FTipsPopup1", "Use guide")));
        closeDialog();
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
        m_clipboard.calls.clear();
        QVERIFY(ui.click("profileTab_logout"));
        look("logout", {T("ContextProfile", "Logout"), "Ann"});
        QVERIFY(ui.click("profileLogout"));
        QVERIFY(!KConfigCommon::instance()->isLogin());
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
