#pragma once

#include "app/cloud/knetbase.h"

// Uploads the button bindings of the settings store as configuration type
// "VelkoDeskSuite". The configuration content is a compact JSON object of the
// 21 key types and their function codes, e.g.
//   {"1":0,"2":0,"3":7,...,"9":12,"16":0,...,"27":0}
class KNetUploadConfig : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetUploadConfig(QObject *parent = nullptr);

    Q_INVOKABLE void uploadCurrentConfig();

    // The configuration content of the current bindings.
    static QString currentConfigContent();

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;
};
