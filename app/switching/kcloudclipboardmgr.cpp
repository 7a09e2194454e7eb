#include "app/switching/kcloudclipboardmgr.h"

#include "app/settings/kconfigcommon.h"
#include "app/switching/fswitchfunction.h"
#include "app/switching/switchinglog.h"

#include <QHostInfo>

namespace {
KCloudClipboardFacade *&defaultFacade()
{
    static KCloudClipboardFacade *facade = nullptr;
    return facade;
}
} // namespace

void KCloudClipboardMgr::setDefaultFacade(KCloudClipboardFacade *facade)
{
    defaultFacade() = facade;
}

KCloudClipboardMgr *KCloudClipboardMgr::instance()
{
    static KNoCloudClipboard none;
    static KCloudClipboardMgr bridge(defaultFacade() ? defaultFacade() : &none);
    return &bridge;
}

KCloudClipboardMgr::KCloudClipboardMgr(KCloudClipboardFacade *facade, FSwitchFunction *switching, QObject *parent)
    : QObject(parent)
    , name(QHostInfo::localHostName())
    , m_facade(facade)
    , m_controller(switching ? switching : FSwitchFunction::instance())
{
    connect(m_facade, &KCloudClipboardFacade::sigMsg, this,
            [](QString msg) { qCDebug(lcSwitching).noquote() << "KCloudClipboard::sigMsg" << msg; });
    connect(m_facade, &KCloudClipboardFacade::sigConnectChanged, this, &KCloudClipboardMgr::connectChanged);
    connect(m_facade, &KCloudClipboardFacade::sigUpdateArray, m_controller, &FSwitchFunction::onNetArray);
    connect(m_facade, &KCloudClipboardFacade::sigUpdateDevice, this, &KCloudClipboardMgr::onUpdateDevice);
    connect(m_facade, &KCloudClipboardFacade::sigConnectIP, this, [this](QString ip) {
        qCDebug(lcSwitching).noquote() << "KCloudClipboard::connectIP" << ip;
        m_controller->setMouseCnt(ip == m_facade->getLocalIp());
    });
    connect(m_facade, &KCloudClipboardFacade::sigUpdateRFBuffer, m_controller, &FSwitchFunction::onUpdateRFbuffer,
            Qt::DirectConnection); // the buffer is valid during the emission only
}

FSwitchFunction *KCloudClipboardMgr::controller() const
{
    return m_controller;
}

QString KCloudClipboardMgr::userInformation() const
{
    return QString::number(m_controller->getDevicePID(), 16) + QLatin1Char('-')
        + QString::number(m_controller->getDeviceRF(), 16) + QLatin1Char('-') + name;
}

QString KCloudClipboardMgr::bufferText() const
{
    return QString::fromLatin1(m_controller->getDeviceRFBuffer().toHex()) + QLatin1Char('-')
        + QString::fromLatin1(m_controller->getDeviceArray().toHex());
}

bool KCloudClipboardMgr::begin()
{
    m_facade->setUserInfo(userInformation());
    m_facade->begin(KCloudClipboardFacade::kHoldUntilPushed);
    m_clipState = true;
    emit clipStateChanged();
    updatAPPdate();
    KConfigCommon::instance()->setLanMode(true);
    return true;
}

bool KCloudClipboardMgr::stop()
{
    m_facade->stop();
    m_clipState = false;
    emit clipStateChanged();
    m_netState = false;
    emit netStateChanged();
    return true;
}

void KCloudClipboardMgr::updatAPPdate()
{
    if (!m_clipState)
        return;
    const QString buffer = bufferText();
    qCDebug(lcSwitching).noquote() << buffer;
    m_facade->setBuffer(buffer);
}

void KCloudClipboardMgr::onUpdateDevice(QMap<int, QStringList> buffer)
{
    const QString own = m_facade->getLocalIp();
    if (own.isEmpty() || buffer.isEmpty())
        return;
    // Slots are 0-5: anything else in a map built from the LAN is dropped.
    for (auto it = buffer.begin(); it != buffer.end();) {
        if (it.key() < 0 || it.key() > 5)
            it = buffer.erase(it);
        else
            ++it;
    }
    int current = -1;
    for (auto it = buffer.cbegin(); it != buffer.cend(); ++it) {
        if (!it.value().isEmpty() && it.value().first() == own)
            current = it.key();
    }
    m_controller->onNetBuffer(buffer, current);
}

void KCloudClipboardMgr::setNetState(bool state)
{
    m_netState = m_controller->getLanDeviceNumber() >= 2 ? state : false;
    emit netStateChanged();
}

bool KCloudClipboardMgr::setClipState(bool state)
{
    m_clipState = state;
    emit clipStateChanged();
    return true;
}

bool KCloudClipboardMgr::sendClipboard(QString ipAddr)
{
    return m_facade->sendClipboard(ipAddr);
}

bool KCloudClipboardMgr::setArray(QByteArray array)
{
    return m_facade->sendArrayData(array);
}

QString KCloudClipboardMgr::getLocalIp()
{
    return m_facade->getLocalIp();
}

QString KCloudClipboardMgr::getDeviceName()
{
    return name;
}

bool KCloudClipboardMgr::clipState()
{
    return m_clipState;
}

bool KCloudClipboardMgr::netState()
{
    return m_netState;
}
