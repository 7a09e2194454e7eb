#include "app/switching/kcloudclipboardkpastekit.h"

#include "clipboard/kcloudclipboard.h"

KPasteKitCloudClipboard::KPasteKitCloudClipboard(QObject *parent)
    : KCloudClipboardFacade(parent), m_facade(KCloudClipboard::instance())
{
    connect(&m_facade, &KCloudClipboard::sigConnectChanged, this, &KCloudClipboardFacade::sigConnectChanged);
    connect(&m_facade, &KCloudClipboard::sigMsg, this, &KCloudClipboardFacade::sigMsg);
    connect(&m_facade, &KCloudClipboard::sigUpdateArray, this, &KCloudClipboardFacade::sigUpdateArray);
    connect(&m_facade, &KCloudClipboard::sigUpdateDevice, this, &KCloudClipboardFacade::sigUpdateDevice);
    // The RF list is valid during the emission only: passed on at once.
    connect(&m_facade, &KCloudClipboard::sigUpdateRFBuffer, this, &KCloudClipboardFacade::sigUpdateRFBuffer,
            Qt::DirectConnection);
    connect(&m_facade, &KCloudClipboard::sigConnectIP, this, &KCloudClipboardFacade::sigConnectIP);
}

void KPasteKitCloudClipboard::setUserInfo(const QString &info)
{
    m_facade.setUserInfo(info);
}

void KPasteKitCloudClipboard::begin(int type)
{
    m_facade.begin(type == KOLECLipboardHoldUntilPushed ? KOLECLipboardHoldUntilPushed : KOLECLipboardPushEveryChange);
}

void KPasteKitCloudClipboard::stop()
{
    m_facade.stop();
}

void KPasteKitCloudClipboard::setBuffer(const QString &buffer)
{
    m_facade.setBuffer(buffer);
}

bool KPasteKitCloudClipboard::sendClipboard(const QString &ip)
{
    return m_facade.sendClipboard(ip);
}

bool KPasteKitCloudClipboard::sendArrayData(const QByteArray &array)
{
    return m_facade.sendArrayData(array);
}

QString KPasteKitCloudClipboard::getLocalIp() const
{
    return m_facade.getLocalIp();
}
