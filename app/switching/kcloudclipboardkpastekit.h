#pragma once

#include "app/switching/kcloudclipboardfacade.h"

class KCloudClipboard;

// The bridge's facade over the clipboard-sharing library (KPasteKit): its
// process-wide KCloudClipboard, whose signals are passed on unchanged.
class KPasteKitCloudClipboard final : public KCloudClipboardFacade
{
public:
    explicit KPasteKitCloudClipboard(QObject *parent = nullptr);

    void setUserInfo(const QString &info) override;
    void begin(int type) override;
    void stop() override;
    void setBuffer(const QString &buffer) override;
    bool sendClipboard(const QString &ip) override;
    bool sendArrayData(const QByteArray &array) override;
    QString getLocalIp() const override;

private:
    KCloudClipboard &m_facade;
};
