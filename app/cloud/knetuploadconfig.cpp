#include "app/cloud/knetuploadconfig.h"

#include "app/settings/kconfigcommon.h"
#include "app/cloud/cloudlog.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
const QString kConfigType = QStringLiteral("VelkoDeskSuite");
}

KNetUploadConfig::KNetUploadConfig(QObject *parent)
    : KNetBase(parent)
{
}

QString KNetUploadConfig::currentConfigContent()
{
    QJsonObject content;
    const QMap<int, int> bindings = KConfigCommon::instance()->getAllKeyValue();
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        qCDebug(lcCloud) << "key" << it.key();
        content.insert(QString::number(it.key()), it.value());
    }
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

void KNetUploadConfig::uploadCurrentConfig()
{
    request(ConfigSave, QJsonObject{{QStringLiteral("filePath"), QString()},
                                    {QStringLiteral("configContent"), currentConfigContent()},
                                    {QStringLiteral("configType"), kConfigType}});
}

void KNetUploadConfig::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    finishWithCode(reply, data);
}
