#ifndef JQNETWORKPROCESSOR_H
#define JQNETWORKPROCESSOR_H

#include <functional>

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>

#include "transport/jqnetworkfoundation.h"

class QThread;

// Base of the objects whose slots are a server's remote actions. A slot is an
// action when its parameters are, in this order (names matter):
//   1 (required) const QByteArray &received | const QVariantMap &received | const QFileInfo &received
//   2 (optional) QByteArray &send | QVariantMap &send | QFileInfo &send
//   3 (optional) const QVariantMap &receivedAppend
//   4 (optional) QVariantMap &sendAppend
// The slot's name is the targetActionFlag peers use. A slot with a send
// parameter answers on the same connection under the package's randomFlag.
class JQNetworkProcessor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkProcessor)

public:
    explicit JQNetworkProcessor(QObject *parent = nullptr);
    ~JQNetworkProcessor() override = default;

    QSet<QString> availableSlots();

    bool onPackageReceived(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package);

    // The threads packages are delivered in (the server's processor pool);
    // set when the processor is registered with a server that begins.
    void setReceivedPossibleThreads(const QSet<QThread *> &threads);

private:
    QMutex mutex_;
    bool slotsScanned_ = false;
    QSet<QString> availableSlots_;
    QMap<QString, std::function<bool(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)>> onPackageReceivedCallbacks_;
    QSet<QThread *> receivedPossibleThreads_;
};

#endif // JQNETWORKPROCESSOR_H
