#include "app/cloud/knetforgotnewpwd.h"

KNetForgotNewPwd::KNetForgotNewPwd(QObject *parent)
    : KNetBase(parent)
{
}

void KNetForgotNewPwd::setNewPwd(const QString &email, const QString &captcha, const QString &password)
{
    request(NewPassword, QJsonObject{{QStringLiteral("email"), email},
                                     {QStringLiteral("captcha"), captcha},
                                     {QStringLiteral("password"), password}});
}

void KNetForgotNewPwd::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    finishWithCode(reply, data);
}
