#pragma once

#include "app/cloud/knetbase.h"

// Changes the signed-in account's password.
// The result arrives as sigRequestFinished(code, text).
class KNetUpdatePwd : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetUpdatePwd(QObject *parent = nullptr);

    Q_INVOKABLE void updatePwd(const QString &currentPwd, const QString &newPwd);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
