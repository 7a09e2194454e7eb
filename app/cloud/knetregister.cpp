#include "app/cloud/knetregister.h"

KNetRegister::KNetRegister(QObject *parent)
    : KNetBase(parent)
{
}

void KNetRegister::registerUser(const QString &nickName, const QString &email, const QString &password, const QString &rePassword)
{
    request(Register, QJsonObject{{QStringLiteral("nickname"), nickName},
                                  {QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("rePassword"), rePassword}});
}

void KNetRegister::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    finishWithCode(reply, data);
}
