#pragma once

#include "app/cloud/knetbase.h"

// Logs in. The service returns the session token in the reply's
// "Authorization" header and the nickname in "data"; both go to the settings
// store (the token sealed). The result arrives as sigRequestFinished(code, text).
class KNetLogin : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetLogin(QObject *parent = nullptr);

    Q_INVOKABLE void login(const QString &email, const QString &password);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
