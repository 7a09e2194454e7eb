#include "transport/jqnetworkprocessor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QThread>

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/transportlog.h"

namespace {

enum class Kind { None, Bytes, Map, File };

Kind receivedKind(const QString &parameter)
{
    if (parameter == QLatin1String("QByteArray:received")) {
        return Kind::Bytes;
    }
    if (parameter == QLatin1String("QVariantMap:received")) {
        return Kind::Map;
    }
    if (parameter == QLatin1String("QFileInfo:received")) {
        return Kind::File;
    }
    return Kind::None;
}

Kind sendKind(const QString &parameter)
{
    if (parameter == QLatin1String("QByteArray&:send")) {
        return Kind::Bytes;
    }
    if (parameter == QLatin1String("QVariantMap&:send")) {
        return Kind::Map;
    }
    if (parameter == QLatin1String("QFileInfo&:send")) {
        return Kind::File;
    }
    return Kind::None;
}

} // namespace

JQNetworkProcessor::JQNetworkProcessor(QObject *parent)
    : QObject(parent)
{
}

void JQNetworkProcessor::setReceivedPossibleThreads(const QSet<QThread *> &threads)
{
    QMutexLocker locker(&mutex_);
    receivedPossibleThreads_ = threads;
}

QSet<QString> JQNetworkProcessor::availableSlots()
{
    QMutexLocker locker(&mutex_);
    if (slotsScanned_) {
        return availableSlots_;
    }
    slotsScanned_ = true;

    const QMetaObject *metaObject = this->metaObject();
    for (int index = 0; index < metaObject->methodCount(); ++index) {
        const QMetaMethod method = metaObject->method(index);
        if (method.methodType() != QMetaMethod::Slot) {
            continue;
        }
        const QString name = QString::fromLatin1(method.name());
        if (name == QLatin1String("deleteLater") || name == QLatin1String("_q_reregisterTimers")) {
            continue;
        }

        const auto types = method.parameterTypes();
        const auto names = method.parameterNames();
        QStringList parameters;
        for (int i = 0; i < types.size(); ++i) {
            parameters << QStringLiteral("%1:%2").arg(QString::fromLatin1(types[i]), QString::fromLatin1(names.value(i)));
        }

        Kind received = Kind::None;
        Kind send = Kind::None;
        bool hasReceivedAppend = false;
        bool hasSendAppend = false;
        bool valid = !parameters.isEmpty() && parameters.size() <= 4;
        if (!valid) {
            qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: Unknow argument:" << parameters.join(QLatin1Char(','));
        }
        for (int i = 0; valid && i < parameters.size(); ++i) {
            const QString &parameter = parameters[i];
            switch (i) {
            case 0:
                received = receivedKind(parameter);
                valid = received != Kind::None;
                break;
            case 1:
                send = sendKind(parameter);
                valid = send != Kind::None;
                break;
            case 2:
                hasReceivedAppend = parameter == QLatin1String("QVariantMap:receivedAppend");
                valid = hasReceivedAppend;
                break;
            case 3:
                hasSendAppend = parameter == QLatin1String("QVariantMap&:sendAppend");
                valid = hasSendAppend;
                break;
            }
            if (!valid) {
                qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: Unknow argument:" << parameter;
            }
        }
        if (!valid) {
            continue;
        }
        if (availableSlots_.contains(name)) {
            qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: same name slot:" << name;
            continue;
        }

        availableSlots_.insert(name);
        onPackageReceivedCallbacks_[name] = [this, method, name, received, send, hasReceivedAppend, hasSendAppend](
                                                const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
            QByteArray receivedBytes;
            QVariantMap receivedMap;
            QFileInfo receivedFile;
            QByteArray sendBytes;
            QVariantMap sendMap;
            QFileInfo sendFile;
            QVariantMap receivedAppend = package->appendData();
            QVariantMap sendAppend;

            QGenericArgument arguments[4];
            switch (received) {
            case Kind::Bytes:
                receivedBytes = package->payloadData();
                arguments[0] = QGenericArgument("QByteArray", &receivedBytes);
                break;
            case Kind::Map:
                receivedMap = QJsonDocument::fromJson(package->payloadData()).object().toVariantMap();
                arguments[0] = QGenericArgument("QVariantMap", &receivedMap);
                break;
            case Kind::File:
                receivedFile = QFileInfo(package->receivedFilePath());
                arguments[0] = QGenericArgument("QFileInfo", &receivedFile);
                break;
            case Kind::None:
                break;
            }
            switch (send) {
            case Kind::Bytes:
                arguments[1] = QGenericArgument("QByteArray&", &sendBytes);
                break;
            case Kind::Map:
                arguments[1] = QGenericArgument("QVariantMap&", &sendMap);
                break;
            case Kind::File:
                arguments[1] = QGenericArgument("QFileInfo&", &sendFile);
                break;
            case Kind::None:
                break;
            }
            if (hasReceivedAppend) {
                arguments[2] = QGenericArgument("QVariantMap", &receivedAppend);
            }
            if (hasSendAppend) {
                arguments[3] = QGenericArgument("QVariantMap&", &sendAppend);
            }

            if (!method.invoke(this, Qt::DirectConnection, arguments[0], arguments[1], arguments[2], arguments[3])) {
                qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: invokeMethod slot error:" << name;
                return false;
            }
            if (send == Kind::None) {
                return true;
            }
            if (!connect) {
                qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: connect is null";
                return false;
            }
            if (package->randomFlag() == 0) {
                qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: when the randomFlag is 0, the reply is not allowed";
                return false;
            }
            qint32 replied = 0;
            switch (send) {
            case Kind::Bytes:
                replied = connect->replyPayloadData(package->randomFlag(), sendBytes, sendAppend);
                break;
            case Kind::Map:
                replied = connect->replyPayloadData(package->randomFlag(),
                                                    QJsonDocument(QJsonObject::fromVariantMap(sendMap)).toJson(QJsonDocument::Compact),
                                                    sendAppend);
                break;
            case Kind::File:
                if (!sendFile.isFile()) {
                    qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: current fileinfo is not file:" << sendFile.filePath();
                    return false;
                }
                replied = connect->replyFile(package->randomFlag(), sendFile, sendAppend);
                break;
            case Kind::None:
                break;
            }
            if (!replied) {
                qCDebug(lcTransport) << "JQNetworkProcessor::availableSlots: replyPayloadData error";
                return false;
            }
            return true;
        };
    }
    return availableSlots_;
}

bool JQNetworkProcessor::onPackageReceived(const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package)
{
    availableSlots();
    std::function<bool(const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &)> callback;
    {
        QMutexLocker locker(&mutex_);
        if (!receivedPossibleThreads_.isEmpty() && !receivedPossibleThreads_.contains(QThread::currentThread())) {
            qCDebug(lcTransport) << "JQNetworkProcessor::onPackageReceived: expectation thread:" << QThread::currentThread();
            return false;
        }
        const QString flag = package ? package->targetActionFlag() : QString();
        callback = onPackageReceivedCallbacks_.value(flag);
        if (!callback) {
            qCDebug(lcTransport) << "JQNetworkProcessor::onPackageReceived: expectation targetActionFlag:" << flag;
            return false;
        }
    }
    return callback(connect, package);
}
