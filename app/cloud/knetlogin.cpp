#include "app/cloud/knetlogin.h"

#include "app/settings/kconfigcommon.h"

#include <QNetworkReply>

KNetLogin::KNetLogin(QObject *parent)
    : KNetBase(parent)
{
}

void KNetLogin::login(const QString &email, const QString &password)
{
    request(Login, QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

void KNetLogin::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    QJsonObject obj;
    const int code = replyCode(reply, data, &obj);
    if (code != -1) {
        // Any readable answer replaces the stored account, so a refused login
        // leaves nobody signed in.
        KConfigCommon *config = KConfigCommon::instance();
        config->setNickName(obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("nickname")).toString());
        config->setToken(QString::fromUtf8(reply->rawHeader("Authorization")));
        // The signal reports the state the store is in now: signed in only
        // when both nickname and token arrived.
        emit config->loginStatusChanged(config->isLogin());
    }
    emit sigRequestFinished(code, messageForCode(code));
}
