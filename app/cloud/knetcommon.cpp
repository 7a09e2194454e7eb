#include "app/cloud/knetcommon.h"

#include "app/cloud/cloudlog.h"
#include "app/cloud/cloudsettings.h"
#include "app/settings/kconfigcommon.h"

#include <QDebug>
#include <QUrl>

// The configuration manager is Qt 5's way to hear of connectivity changes; it
// is deprecated in favour of Qt 6's QNetworkInformation, which Qt 5 lacks.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>

KNetCommon *KNetCommon::instance()
{
    static KNetCommon net;
    return &net;
}

KNetCommon::KNetCommon()
    : m_configManager(new QNetworkConfigurationManager(this))
{
    connect(m_configManager, &QNetworkConfigurationManager::onlineStateChanged, this,
            [](bool isOnline) { qCDebug(lcCloud) << "online " << isOnline; });
}
QT_WARNING_POP

KNetCommon::~KNetCommon() = default;

QString KNetCommon::reachHost()
{
    KConfigCommon *config = KConfigCommon::instance();
    const QString host = config->getAppValue(CloudSettings::kReachHostKey).toString().trimmed();
    if (!host.isEmpty())
        return host;
    const QUrl base(config->getAppValue(CloudSettings::kServerUrlKey, CloudSettings::kDefaultServerUrl).toString().trimmed());
    return base.host();
}

void KNetCommon::lookupHost()
{
    const QString host = reachHost();
    qCDebug(lcCloud) << "looking up" << host;
    QHostInfo::lookupHost(host, this, SLOT(onLookupHost(QHostInfo)));
}

void KNetCommon::onLookupHost(const QHostInfo &host)
{
    m_online = host.error() == QHostInfo::NoError;
    qCDebug(lcCloud) << "reachability look-up of" << host.hostName() << (m_online ? "succeeded" : "failed")
                     << (m_online ? QString() : host.errorString());
}
