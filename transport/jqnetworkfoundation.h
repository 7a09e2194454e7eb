#ifndef JQNETWORKFOUNDATION_H
#define JQNETWORKFOUNDATION_H

// Shared declarations of the network transport: forward declarations, the
// pointer types every part passes around, and the callback shapes.

#include <functional>

#include <QFileInfo>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

class JQNetworkPackage;
class JQNetworkConnect;
class JQNetworkConnectPool;
class JQNetworkProcessor;
class JQNetworkClient;
class JQNetworkServer;
class JQNetworkThreadPool;
struct JQNetworkConnectSettings;
class JQNetworkReceiveBudget;
struct JQNetworkConnectPoolSettings;
struct JQNetworkClientSettings;
struct JQNetworkServerSettings;

using JQNetworkPackageSharedPointer = QSharedPointer<JQNetworkPackage>;
using JQNetworkConnectPointer = QPointer<JQNetworkConnect>;
using JQNetworkConnectSharedPointer = QSharedPointer<JQNetworkConnect>;
using JQNetworkConnectPoolPointer = QPointer<JQNetworkConnectPool>;
using JQNetworkConnectSettingsSharedPointer = QSharedPointer<JQNetworkConnectSettings>;
using JQNetworkConnectPoolSettingsSharedPointer = QSharedPointer<JQNetworkConnectPoolSettings>;
using JQNetworkClientSettingsSharedPointer = QSharedPointer<JQNetworkClientSettings>;
using JQNetworkServerSettingsSharedPointer = QSharedPointer<JQNetworkServerSettings>;
using JQNetworkClientSharedPointer = QSharedPointer<JQNetworkClient>;
using JQNetworkServerSharedPointer = QSharedPointer<JQNetworkServer>;
using JQNetworkThreadPoolSharedPointer = QSharedPointer<JQNetworkThreadPool>;

// What a caller of a send gives to learn the outcome: the reply package, or
// nothing when no reply came in time or the connection ended.
using JQNetworkConnectPointerAndPackageSharedPointerFunction
    = std::function<void(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)>;
using JQNetworkConnectPointerFunction = std::function<void(const JQNetworkConnectPointer &)>;

namespace JQNetworkNodeMark {
// The identity of one client or server of one program start: the lowercase hex
// MD5 of "%1:%2:%3:%4:%5:%6" with the library load time, the executable path,
// the host name, the current time, the object's address and the dutyMark.
QString calculateNodeMarkSummary(const void *object, const QString &dutyMark);
}

#endif // JQNETWORKFOUNDATION_H
