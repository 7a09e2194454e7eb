#pragma once

#include "app/cloud/cloudsettings.h"
#include "app/settings/kconfigcommon.h"
#include "app/cloud/knetcommon.h"
#include "platform/services.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QtTest>

// Gives the test process its own configuration folder (the settings store is
// created there on first use), the simulated platform profile (fixed-key
// secrets), no proxy, and a reachable network (look-up of 127.0.0.1). One per
// test program: the profile is installed once.
class CloudTestEnvironment
{
public:
    CloudTestEnvironment()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        platform::Services::install(platform::Services::simulatedProfile());
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    QString path() const { return m_dir.path(); }

    // Points the client at baseUrl and waits until the reachability look-up
    // succeeded.
    static bool useService(const QString &baseUrl)
    {
        KConfigCommon::instance()->setAppValue(CloudSettings::kServerUrlKey, baseUrl);
        KConfigCommon::instance()->setAppValue(CloudSettings::kReachHostKey, QString());
        KNetCommon::instance()->lookupHost();
        QElapsedTimer waited;
        waited.start();
        while (!KNetCommon::instance()->isOnline() && waited.elapsed() < 10000)
            QTest::qWait(10);
        return KNetCommon::instance()->isOnline();
    }

    // The content of AppConfig.ini once the store has written it out.
    static QByteArray appConfigText()
    {
        QCoreApplication::processEvents(); // the store's deferred write
        QFile f(KConfigCommon::instance()->appConfigPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

