#pragma once

#include <QString>

// Settings of the account-service client in AppConfig.ini (read through
// KConfigCommon::getAppValue), with their defaults.
namespace CloudSettings {

// Base URL of the account service; the request paths are appended to it.
// Only https is accepted, or plain http to a loopback address (a local
// reference service): the requests carry passwords and the account token.
//   serverUrl=https://accounts.example.com
inline const QString kServerUrlKey = QStringLiteral("/serverUrl");
// The reference service (tools/account-server) started with a certificate.
// An empty value also means this default.
inline const QString kDefaultServerUrl = QStringLiteral("https://localhost:8443");

// Host name whose look-up tells whether the network is reachable. Empty (the
// default) means the host of the service's base URL.
//   reachHost=www.example.com
inline const QString kReachHostKey = QStringLiteral("/reachHost");

} // namespace CloudSettings
