#include "app/cloud/knetforgotverifycode.h"

KNetForgotVerifyCode::KNetForgotVerifyCode(QObject *parent)
    : KNetBase(parent)
{
}

void KNetForgotVerifyCode::verify(const QString &email, const QString &code)
{
    request(ValidatePassword, QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("captcha"), code}});
}

void KNetForgotVerifyCode::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    finishWithCode(reply, data);
}
