#include "app/shell/uimanager.h"

#include "app/common/kappcommon.h"
#include "app/settings/kconfigcommon.h"
#include "app/shell/kresolution.h"
#include "app/shell/ktranslator.h"
#include "app/shell/scenegraphchoice.h"
#include "app/shell/shelllog.h"
#include "app/switching/hlandevicelist.h"
#include "app/switching/hlandevicemodel.h"
#include "app/switching/kcloudclipboardmgr.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QMap>
#include <QtQml>
#include <QSystemTrayIcon>

UIManager::UIManager(QObject *parent)
    : QObject(parent)
    , m_mainUrl(QStringLiteral("qrc:/Common/UIMain.qml"))
{
    m_locator = new KResolution(1.0f, this);
    m_translator = new KTranslator(this);
    m_translator->setLanguage(KConfigCommon::instance()->getLanguage() == QLatin1String("zh") ? QLocale::Chinese
                                                                                                : QLocale::English);
    m_lanDeviceList = new HLanDeviceList(this);
    qmlRegisterType<HLanDeviceModel>("LanDeviceModel", 1, 0, "HLanDeviceModel");
    qmlRegisterUncreatableType<HLanDeviceList>("LanDeviceModel", 1, 0, "HLanDeviceList", QString());
    // The "-scale" option was read before the interface existed.
    m_locator->setScale(KAppCommon::instance()->scale());
    // Signing out ends clipboard sharing.
    connect(KConfigCommon::instance(), &KConfigCommon::loginStatusChanged, this, [](bool status) {
        if (!status)
            KCloudClipboardMgr::instance()->stop();
    });
}

UIManager::~UIManager()
{
    // Normally released when the event loop ended; without an application
    // object the windows cannot be destroyed any more and go with the process.
    if (QCoreApplication::instance())
        releaseInterface();
}

void UIManager::releaseInterface()
{
    // Windows and the tray icon's native window belong to the application
    // object: they go before it does.
    m_tray.hide();
    delete m_engine;
    m_engine = nullptr;
}

QVector<UIManager::ContextObject> UIManager::contextObjects()
{
    return {
        {QStringLiteral("UIManager"), this},
        {QStringLiteral("KTranslator"), m_translator},
        {QStringLiteral("KLocator"), m_locator},
        {QStringLiteral("h_lanDeviceList"), m_lanDeviceList},
        {QStringLiteral("KCloudClipboardMgr"), KCloudClipboardMgr::instance()},
    };
}

QString UIManager::webAddress(const QString &name) const
{
    // The maker's own pages are not known to this program: they are set per
    // installation. The update the Windows driver needs has a fixed home.
    static const QMap<QString, QString> defaults = {
        {QStringLiteral("website"), QString()},
        {QStringLiteral("support"), QString()},
        {QStringLiteral("driverFix"),
         QStringLiteral("https://www.catalog.update.microsoft.com/Search.aspx?q=KB3033929")},
    };
    if (!defaults.contains(name))
        return {};
    const QString address =
        KConfigCommon::instance()->getAppValue(QLatin1Char('/') + name + QStringLiteral("Url"), defaults.value(name))
            .toString()
            .trimmed();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    return address;
}

bool UIManager::isTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool UIManager::initUI()
{
    m_tray.setToolTip(tr("ZB310ADriver Running..."));
    m_tray.setIcon(QIcon(QStringLiteral("://logo.ico")));
    connect(&m_tray, &KSystemTrayIcon::sigTrayIconClicked, this, [this] { emit sigSetWindowStatus(true); },
            Qt::DirectConnection);
    m_tray.addAction(QIcon(QStringLiteral(":/TrayIcon/TrayIcon-show.png")), tr("Show"),
                     [this](QString &) { emit sigSetWindowStatus(true); });
    m_tray.addAction(QIcon(QStringLiteral(":/TrayIcon/TrayIcon-close.png")), tr("Close"), [this](QString &) {
        m_tray.hide();
        QCoreApplication::exit(0);
    });
    m_tray.show();
    if (!isTrayAvailable())
        qCInfo(lcShell) << "[Info] This desktop has no system tray: the window stays on screen, and closing it minimises it";

    m_app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &UIManager::releaseInterface);
    m_engine = new QQmlApplicationEngine;
    for (const ContextObject &object : contextObjects())
        m_engine->rootContext()->setContextProperty(object.first, object.second);
    return true;
}

bool UIManager::loadUI()
{
    const QUrl mainUrl = m_mainUrl;
    connect(
        m_engine, &QQmlApplicationEngine::objectCreated, QCoreApplication::instance(),
        [mainUrl](QObject *object, const QUrl &url) {
            if (!object && url == mainUrl) {
                qCWarning(lcShell).noquote() << "[Error] the interface could not be loaded from" << mainUrl.toString();
                QCoreApplication::exit(-1);
            }
        },
        Qt::QueuedConnection);
    // The renderer is fixed by the first window, which the root page makes.
    SceneGraphChoice::apply();
    m_engine->load(m_mainUrl);
    return true;
}
