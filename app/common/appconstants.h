#pragma once

#include "platform/receiver/receiverprotocol.h"

#include <QList>
#include <QString>
#include <QStringList>

// Program-wide constants of ZB310ADriver, shared by start-up, the settings
// store and the device watcher.
namespace AppConst {

inline const QString kAppName = QStringLiteral("ZB310ADriver");
inline const QString kAppVersion = QStringLiteral("1.0.3");
// Single-instance key and the message a second start sends: name and version
// with nothing between, so different versions never see each other.
inline const QString kAppId = kAppName + kAppVersion;
inline const QString kOrganizationName = QStringLiteral("Velko");
inline const QString kOrganizationDomain = QStringLiteral("Velko");
inline const QString kFontResource = QStringLiteral("://SOURCEHANSANSCN-NORMAL_0.ttf");

// USB product IDs (and their hardware-ID form) that count as the ZB310A receiver.
inline const QList<int> kReceiverProductIds = {platform::receiver::kProductId};
inline const QStringList kReceiverProductIdStrings = {
    QStringLiteral("PID_%1").arg(platform::receiver::kProductId, 4, 16, QLatin1Char('0')).toUpper()};

} // namespace AppConst
