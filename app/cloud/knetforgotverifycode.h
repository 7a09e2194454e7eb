#pragma once

#include "app/cloud/knetbase.h"

// Forgotten password, step 2: confirms the mailed code.
// The result arrives as sigRequestFinished(code, text).
class KNetForgotVerifyCode : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetForgotVerifyCode(QObject *parent = nullptr);

    Q_INVOKABLE void verify(const QString &email, const QString &code);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
