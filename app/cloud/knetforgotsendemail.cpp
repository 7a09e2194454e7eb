#include "app/cloud/knetforgotsendemail.h"

KNetForgotSendEmail::KNetForgotSendEmail(QObject *parent)
    : KNetBase(parent)
{
}

void KNetForgotSendEmail::sendEmail(const QString &email)
{
    request(FindPassword, QJsonObject{{QStringLiteral("email"), email}});
}

void KNetForgotSendEmail::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    finishWithCode(reply, data);
}
