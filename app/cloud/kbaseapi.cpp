#include "app/cloud/kbaseapi.h"

#include "app/cloud/cloudlog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

KBaseApi::KBaseApi(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &KBaseApi::serviceRequestFinished);
}

KBaseApi::~KBaseApi() = default;

void KBaseApi::post(const QString &url, const QByteArray &body)
{
    m_request.setUrl(QUrl(url));
    QNetworkReply *reply = m_manager->post(m_request, body);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes) {
            qCWarning(lcCloud) << "reply longer than" << kMaxReplyBytes << "bytes; aborted";
            reply->abort();
        }
    });
}

void KBaseApi::serviceRequestFinished(QNetworkReply *reply)
{
    const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray data;
    if (reply->error() == QNetworkReply::NoError) {
        // A body that arrived in one piece never triggered the abort in post().
        if (reply->bytesAvailable() > kMaxReplyBytes)
            qCWarning(lcCloud) << "reply longer than" << kMaxReplyBytes << "bytes; ignored";
        else
            data = reply->readAll();
    } else
        qCDebug(lcCloud) << "request failed:" << reply->errorString();
    requestFinished(reply, data, statusCode);
    m_manager->clearAccessCache();
    reply->deleteLater();
}
