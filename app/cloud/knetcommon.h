#pragma once

#include <QHostInfo>
#include <QObject>

class QNetworkConfigurationManager;

// Remembers whether the account service can be reached at all: a host-name
// look-up that succeeds counts as online. One object for the whole program.
class KNetCommon : public QObject
{
    Q_OBJECT

public:
    static KNetCommon *instance();

    // Starts an asynchronous look-up of the reachability host (setting
    // CloudSettings::kReachHostKey; by default the service's own host).
    Q_INVOKABLE void lookupHost();
    Q_INVOKABLE bool isOnline() const { return m_online; }

    // The host name lookupHost() resolves.
    static QString reachHost();

public slots:
    void onLookupHost(const QHostInfo &host);

private:
    KNetCommon();
    ~KNetCommon() override;

    QNetworkConfigurationManager *m_configManager = nullptr;
    bool m_online = false;
};
