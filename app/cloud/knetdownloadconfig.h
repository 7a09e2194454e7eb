#pragma once

#include "app/cloud/knetbase.h"

// Downloads the configuration of type "VelkoDeskSuite" (see KNetUploadConfig
// for its content) and, when asked to sync, stores its bindings in the settings
// store and tells every view to reload.
class KNetDownloadConfig : public KNetBase
{
    Q_OBJECT

public:
    explicit KNetDownloadConfig(QObject *parent = nullptr);

    Q_INVOKABLE void downloadConfig(bool sync);

protected:
    void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) override;

private:
    bool m_sync = false;
};
