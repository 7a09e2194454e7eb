#include "app/cloud/knetupdatepwd.h"

KNetUpdatePwd::KNetUpdatePwd(QObject *parent)
    : KNetBase(parent)
{
}

void KNetUpdatePwd::updatePwd(const QString &currentPwd, const QString &newPwd)
{
    request(UpdatePassword, QJsonObject{{QStringLiteral("password"), currentPwd}, {QStringLiteral("rePassword"), newPwd}});
}

void KNetUpdatePwd::requestFinished(QNetworkReply *reply, const QByteArray &data, int)
{
    finishWithCode(reply, data);
}
