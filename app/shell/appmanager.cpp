#include "app/shell/appmanager.h"

#include "app/capture/kdevicehook.h"
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/common/appconstants.h"
#include "app/settings/kconfigcommon.h"
#include "app/device/kdevicewatcher.h"
#include "app/common/kmsgmanager.h"
#include "app/cloud/knetcommon.h"
#include "app/cloud/knetdownloadconfig.h"
#include "app/cloud/knetforgotnewpwd.h"
#include "app/cloud/knetforgotsendemail.h"
#include "app/cloud/knetforgotverifycode.h"
#include "app/cloud/knetlogin.h"
#include "app/cloud/knetregister.h"
#include "app/cloud/knetupdatepwd.h"
#include "app/cloud/knetuploadconfig.h"
#include "app/shell/shelllog.h"
#include "app/switching/fswitchfunction.h"
#include "app/switching/kcloudclipboardmgr.h"
#include "app/switching/kcloudclipboardkpastekit.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTranslator>

AppManager *AppManager::instance()
{
    static AppManager manager;
    return &manager;
}

AppManager::AppManager()
{
    // Clipboard sharing through KPasteKit; its facade lives until the process ends.
    KCloudClipboardMgr::setDefaultFacade(new KPasteKitCloudClipboard);
    // The settings store is created before the organisation name is set, so
    // its folder carries only the application name.
    m_deviceWatcher = KDeviceWatcher::instance();
    m_config = KConfigCommon::instance();
    m_deviceHook = KDeviceHook::instance();
    m_deviceSimulator = KDeviceSimulator::instance(); // loads the bindings, creates the window functions
    m_winSimulator = KWinSimulator::instance();
    m_msgManager = KMsgManager::instance();
    m_switching = FSwitchFunction::instance();

    QCoreApplication::setApplicationVersion(AppConst::kAppVersion);
    QCoreApplication::setOrganizationName(AppConst::kOrganizationName);
    QCoreApplication::setOrganizationDomain(AppConst::kOrganizationDomain);

    // A captured button runs its function at once (both live on this thread).
    connect(m_deviceHook, &KDeviceHook::sigKeyDown, m_deviceSimulator, &KDeviceSimulator::onKeyDown);
    // A changed binding reaches the executor at once.
    connect(m_config, &KConfigCommon::sigKeyValueChange, m_deviceSimulator, &KDeviceSimulator::onConfigChange);

    // Learn early whether the account service can be reached.
    KNetCommon::instance()->lookupHost();
}

bool AppManager::init()
{
    return prepare() && start();
}

bool AppManager::prepare()
{
    loadFont();
    if (!m_translator)
        m_translator = new QTranslator(this);
    loadLanguage();
    m_funcCommon.initFuncMap();
    registerInterface();
    return true;
}

bool AppManager::start()
{
    m_ui.loadUI();
    if (!m_deviceHook->startHookFromWatcher())
        qCDebug(lcShell) << "[Error] start hook from watcher!";
    // A receiver plugged in before the start is opened now.
    m_switching->checkDeviceState();
    return true;
}

QVector<UIManager::ContextObject> AppManager::contextObjects()
{
    // The pages test for null and leave a function off where its object
    // is missing.
    return {
        {QStringLiteral("KMsgManager"), m_msgManager},
        {QStringLiteral("KDeviceWatcher"), m_deviceWatcher},
        {QStringLiteral("MCPairMutiThread"), &m_pair},
        {QStringLiteral("KUpdater"), &m_updater},
        {QStringLiteral("KConfigCommon"), m_config},
        {QStringLiteral("KFuncCommon"), &m_funcCommon},
        {QStringLiteral("KDeviceHook"), m_deviceHook},
        {QStringLiteral("KWinSimulator"), m_winSimulator},
        {QStringLiteral("KMouseSensitivity"), &m_mouseSensitivity},
        {QStringLiteral("FSwitchFunction"), m_switching},
    };
}

void AppManager::registerInterface()
{
    m_ui.initUI();

    const char *const module = "k.tools";
    qmlRegisterType<KNetLogin>(module, 1, 0, "KNetLogin");
    qmlRegisterType<KNetRegister>(module, 1, 0, "KNetRegister");
    qmlRegisterType<KNetUpdatePwd>(module, 1, 0, "KNetUpdatePwd");
    qmlRegisterType<KNetForgotSendEmail>(module, 1, 0, "KNetForgotSendEmail");
    qmlRegisterType<KNetForgotVerifyCode>(module, 1, 0, "KNetForgotVerifyCode");
    qmlRegisterType<KNetForgotNewPwd>(module, 1, 0, "KNetForgotNewPwd");
    qmlRegisterType<KNetUploadConfig>(module, 1, 0, "KNetUploadConfig");
    qmlRegisterType<KNetDownloadConfig>(module, 1, 0, "KNetDownloadConfig");

    QQmlContext *context = m_ui.engine()->rootContext();
    for (const UIManager::ContextObject &object : contextObjects())
        context->setContextProperty(object.first, object.second);
}

void AppManager::loadFont()
{
    const QString path = AppConst::kFontResource;
    QFont font;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        qCDebug(lcShell).noquote() << "error : addApplicationFont" << path;
    } else {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCDebug(lcShell).noquote() << "error : QFontDatabase::applicationFontFamilies" << path;
            qCDebug(lcShell).noquote() << "error : addApplicationFont" << path;
        } else {
            font = QFont(families.first());
            font.setWeight(QFont::Normal);
            qCDebug(lcShell).noquote() << "[INFO] Add Font:" << font.toString();
        }
    }
    QApplication::setFont(font);
}

void AppManager::loadLanguage()
{
    const QString language = m_config->getLanguage();
    QString resource;
    if (language == QLatin1String("zh"))
        resource = QStringLiteral(":/language_zh.qm");
    else if (language == QLatin1String("en"))
        resource = QStringLiteral(":/language_en.qm");
    if (!resource.isEmpty()) {
        if (m_translator->load(resource))
            qCDebug(lcShell).noquote() << QStringLiteral("[Info] load %1 language").arg(language);
        else
            qCDebug(lcShell) << "[Error]: Load Language Failed!";
    }
    const bool installed = QCoreApplication::installTranslator(m_translator);
    qCDebug(lcShell) << "[INFO] Load Language:" << installed;
}

void AppManager::messageReceived(QString message)
{
    qCInfo(lcShell).noquote() << "[Info] 同名程序启动发来消息" << message;
    emit m_ui.sigSetWindowStatus(true);
}
