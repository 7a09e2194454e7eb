#pragma once

#include "app/cloud/knetbase.h"

// Forgotten password, step 1: has a verification code mailed.
// The result arrives as sigRequestFinished(code, text).
class KNetForgotSendEmail : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetForgotSendEmail(QObject *parent = nullptr);

    Q_INVOKABLE void sendEmail(const QString &email);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
