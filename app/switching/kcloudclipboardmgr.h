#pragma once

#include "app/switching/kcloudclipboardfacade.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class FSwitchFunction;

// The program's side of clipboard sharing and of the LAN exchange of the
// mouse's multi-host data: turns the sharing switch into calls of the
// facade, composes the texts this computer announces, and hands what the
// facade learns about LAN computers to the switching controller.
//
// Announced texts:
//   user information  "<product id hex>-<own RF address hex>-<host name>", e.g. "2030-5a310a01-office"
//   buffer            "<RF buffer, 24 bytes as hex>-<device array as hex>", each 32-bit
//                     address in little-endian memory order, e.g. for 0x01020304 and
//                     0x0A0B0C0D in slots 0 and 1 and the device array 0, 1:
//                     "040302010d0c0b0affffffffffffffffffffffffffffffff-0001"
class KCloudClipboardMgr : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool netState READ netState WRITE setNetState NOTIFY netStateChanged)
    Q_PROPERTY(bool clipState READ clipState WRITE setClipState NOTIFY clipStateChanged)
public:
    // The shared bridge, over the facade installed with setDefaultFacade()
    // (none: a program without clipboard sharing).
    static KCloudClipboardMgr *instance();
    // Before the first instance(); the facade lives until the process ends.
    static void setDefaultFacade(KCloudClipboardFacade *facade);

    // controller: null for the shared FSwitchFunction.
    explicit KCloudClipboardMgr(KCloudClipboardFacade *facade, FSwitchFunction *controller = nullptr,
                                QObject *parent = nullptr);

    Q_INVOKABLE bool begin();
    Q_INVOKABLE bool stop();
    Q_INVOKABLE bool sendClipboard(QString ipAddr);
    Q_INVOKABLE QString getLocalIp();
    Q_INVOKABLE bool netState();
    Q_INVOKABLE void setNetState(bool state);
    Q_INVOKABLE void updatAPPdate();
    Q_INVOKABLE bool clipState();
    Q_INVOKABLE bool setClipState(bool state);
    Q_INVOKABLE QString getDeviceName();
    Q_INVOKABLE bool setArray(QByteArray array);

    // The two announced texts, from the controller's data.
    QString userInformation() const;
    QString bufferText() const;

Q_SIGNALS:
    void connectChanged(bool status, QString remoteIp);
    void netStateChanged();
    void clipStateChanged();

public Q_SLOTS:
    void onUpdateDevice(QMap<int, QStringList> buffer);

private:
    FSwitchFunction *controller() const;

    bool m_clipState = false;
    bool m_netState = false;
    QString name;
    KCloudClipboardFacade *m_facade;
    FSwitchFunction *m_controller;
};
