#pragma once

#include "app/cloud/knetbase.h"

// Registers a new account.
// The result arrives as sigRequestFinished(code, text).
class KNetRegister : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetRegister(QObject *parent = nullptr);

    Q_INVOKABLE void registerUser(const QString &nickName, const QString &email, const QString &password, const QString &rePassword);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
