#pragma once

#include "app/cloud/knetbase.h"

// Asks the account service for the newest published version of this program
// (the application name as "versionType"). Reply "data":
//   {"version": "1.0.4", "downloadUrl": "https://.../ZB310ADriver-1.0.4.tar.gz"}
// The receiver of sigReturnVersion compares with the running version.
class KUpdater : public KNetBase
{
    Q_OBJECT

public:
    explicit KUpdater(QObject *parent = nullptr);

    Q_INVOKABLE void getSoftwareVersion();

signals:
    void sigReturnVersion(QString version, QString downloadUrl);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
