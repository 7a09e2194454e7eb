#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// What the program uses of the clipboard-sharing library's facade
// (KCloudClipboard): the bridge talks to this, so that the switching code is
// built and tested without the LAN. Signals are emitted on the main thread.
class KCloudClipboardFacade : public QObject
{
    Q_OBJECT
public:
    // KOLECLipboardType: 0 push every change, 1 hold the last change until pushed.
    static constexpr int kHoldUntilPushed = 1;

    using QObject::QObject;
    ~KCloudClipboardFacade() override = default;

    virtual void setUserInfo(const QString &info) = 0;
    virtual void begin(int type) = 0;
    virtual void stop() = 0;
    virtual void setBuffer(const QString &buffer) = 0;
    virtual bool sendClipboard(const QString &ip) = 0;
    virtual bool sendArrayData(const QByteArray &array) = 0;
    virtual QString getLocalIp() const = 0;

Q_SIGNALS:
    void sigConnectChanged(bool isConnected, QString remoteIp);
    void sigMsg(QString msg);
    void sigUpdateArray(QByteArray array);
    void sigUpdateDevice(QMap<int, QStringList> buffer);
    // buffer: six RF addresses, valid during the emission only.
    void sigUpdateRFBuffer(uint *buffer, QByteArray array);
    void sigConnectIP(QString ip);
};

// A facade for a program built without clipboard sharing: nothing is shared,
// no address is known.
class KNoCloudClipboard final : public KCloudClipboardFacade
{
public:
    using KCloudClipboardFacade::KCloudClipboardFacade;
    void setUserInfo(const QString &) override {}
    void begin(int) override {}
    void stop() override {}
    void setBuffer(const QString &) override {}
    bool sendClipboard(const QString &) override { return false; }
    bool sendArrayData(const QByteArray &) override { return false; }
    QString getLocalIp() const override { return QString(); }
};
