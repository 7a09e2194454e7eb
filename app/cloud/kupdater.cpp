#include "app/cloud/kupdater.h"

#include "app/cloud/cloudlog.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrl>

namespace {

// The download address is opened in the system browser, so only a web address
// is passed on.
bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

KUpdater::KUpdater(QObject *parent)
    : KNetBase(parent)
{
}

void KUpdater::getSoftwareVersion()
{
    request(Version, QJsonObject{{QStringLiteral("versionType"), QCoreApplication::applicationName()}});
}

void KUpdater::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    QString msg;
    if (reply->error() == QNetworkReply::NoError) {
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        if (doc.isObject()) {
            const QJsonObject obj = doc.object();
            msg = obj.value(QStringLiteral("msg")).toString();
            const QJsonObject payload = obj.value(QStringLiteral("data")).toObject();
            if (!payload.isEmpty()) {
                const QString version = payload.value(QStringLiteral("version")).toString();
                const QString downloadUrl = payload.value(QStringLiteral("downloadUrl")).toString();
                if (!version.isEmpty() && isWebAddress(downloadUrl))
                    emit sigReturnVersion(version, downloadUrl);
                else
                    qCWarning(lcCloud) << "version reply without a version or a web download address; ignored";
            }
        }
    }
    // The code is always -1 here; the text is the service's own.
    emit sigRequestFinished(-1, msg);
}
