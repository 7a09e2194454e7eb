#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>

class QTcpSocket;

// A scripted HTTP/1.1 peer on 127.0.0.1 for the client's failure paths: it
// records each request and answers every one with the same canned reply (or
// drops the connection). It runs in the test's own event loop.
class FakeAccountService : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool drop = false; // close the connection without answering
    };

    explicit FakeAccountService(QObject *parent = nullptr);

    bool listen();
    QString baseUrl() const;
    void setReply(const Reply &reply) { m_reply = reply; }
    void setReply(const QByteArray &body, int status = 200) { m_reply = Reply{status, {}, body, false}; }

    QList<Request> requests;

private:
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    Reply m_reply;
};

Q_DECLARE_METATYPE(FakeAccountService::Reply)
