#pragma once

#include "app/cloud/knetbase.h"

// Forgotten password, step 3: sets a new password with the confirmed code.
// The result arrives as sigRequestFinished(code, text).
class KNetForgotNewPwd : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetForgotNewPwd(QObject *parent = nullptr);

    Q_INVOKABLE void setNewPwd(const QString &email, const QString &captcha, const QString &password);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
