#ifndef CLIPBOARDTESTSUPPORT_H
#define CLIPBOARDTESTSUPPORT_H

// Loopback helpers for the clipboard-sharing tests: a transport server that
// records what arrives, and a raw sender that sends any action and payload.

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

struct ReceivedMessage
{
    QString action;
    QByteArray payload;
    QString fileName;
    QByteArray fileContents;
};

// A server on 127.0.0.1 that records every package and answers `reply`.
class RecordingServer
{
public:
    explicit RecordingServer(bool fileTransfer = false, const QString &folder = QString())
    {
        server_ = JQNetworkServer::createServer(0, QHostAddress::LocalHost, fileTransfer);
        if (fileTransfer) {
            server_->connectSettings()->setFilePathProviderToDir(folder);
        }
        server_->serverSettings()->packageReceivedCallback = [this](const JQNetworkConnectPointer &connect,
                                                                    const JQNetworkPackageSharedPointer &package) {
            ReceivedMessage message;
            message.action = package->targetActionFlag();
            message.payload = package->payloadData();
            if (!package->receivedFilePath().isEmpty()) {
                QFile file(package->receivedFilePath());
                file.open(QIODevice::ReadOnly);
                message.fileName = package->fileName();
                message.fileContents = file.readAll();
            }
            {
                QMutexLocker locker(&mutex_);
                messages_ << message;
            }
            if (connect) {
                connect->replyPayloadData(package->randomFlag(), "{}", QVariantMap());
            }
        };
        QVERIFY(server_->begin());
    }

    quint16 port() const { return server_->serverPort(); }

    QList<ReceivedMessage> messages() const
    {
        QMutexLocker locker(&mutex_);
        return messages_;
    }

    bool waitForMessages(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&]() { return messages().size() >= count; }, timeoutMs);
    }

private:
    JQNetworkServerSharedPointer server_;
    mutable QMutex mutex_;
    QList<ReceivedMessage> messages_;
};

// Sends one raw message and waits for the reply payload (or its absence).
struct RawReply
{
    bool replied = false;
    QByteArray payload;
};

inline RawReply sendRaw(quint16 port, const QString &action, const QByteArray &payload, int waitMs = 5000)
{
    struct State
    {
        QMutex mutex;
        bool done = false;
        RawReply result;
    };
    const auto state = std::make_shared<State>();
    auto client = JQNetworkClient::createClient(false);
    client->connectSettings()->replyWaitTime = waitMs;
    if (!client->begin()) {
        return RawReply();
    }
    const qint32 id = client->sendPayloadData(
        QStringLiteral("127.0.0.1"), port, action, payload, QVariantMap(),
        [state](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) {
            QMutexLocker locker(&state->mutex);
            state->result.replied = true;
            state->result.payload = reply->payloadData();
            state->done = true;
        },
        [state](const JQNetworkConnectPointer &) {
            QMutexLocker locker(&state->mutex);
            state->done = true;
        });
    if (id) {
        (void)QTest::qWaitFor([&]() { QMutexLocker locker(&state->mutex); return state->done; }, waitMs + 5000);
    }
    QMutexLocker locker(&state->mutex);
    return state->result;
}

// A port that is free on 127.0.0.1 right now.
inline quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

#endif // CLIPBOARDTESTSUPPORT_H
