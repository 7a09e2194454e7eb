#include "app/cloud/knetdownloadconfig.h"

#include "app/cloud/cloudlog.h"
#include "app/settings/kconfigcommon.h"

#include <QJsonDocument>

KNetDownloadConfig::KNetDownloadConfig(QObject *parent)
    : KNetBase(parent)
{
}

void KNetDownloadConfig::downloadConfig(bool sync)
{
    m_sync = sync;
    request(ConfigGet, QJsonObject{{QStringLiteral("configType"), QStringLiteral("VelkoDeskSuite")}});
}

void KNetDownloadConfig::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    QJsonObject obj;
    const int code = replyCode(reply, data, &obj);
    if (code != -1 && m_sync) {
        const QString content = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("configContent")).toString();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
        // Only an object is a configuration; anything else would reset every binding.
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject bindings = doc.object();
            KConfigCommon *config = KConfigCommon::instance();
            for (int keyType : KConfigCommon::keyTypes())
                config->setKeyValueWithKeyType(keyType, bindings.value(QString::number(keyType)).toInt(0), false);
            emit config->sigKeyValueChange(-1, 0);
        } else {
            qCDebug(lcCloud) << "downloaded configuration is not a JSON object; nothing stored";
        }
    }
    emit sigRequestFinished(code, messageForCode(code));
}
