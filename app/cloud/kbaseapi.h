#pragma once

#include <QNetworkRequest>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

// HTTP machinery shared by every account-service request: one request object
// (reused, so headers set once stay set) and one network access manager.
class KBaseApi : public QObject
{
    Q_OBJECT

public:
    // The largest reply body read. Real replies are a few hundred bytes (the
    // configuration download is the largest); a longer one is cut off and
    // counts as a failed transfer.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

    explicit KBaseApi(QObject *parent = nullptr);
    ~KBaseApi() override;

    // Sets the URL on the request object and posts the body.
    void post(const QString &url, const QByteArray &body);

public slots:
    void serviceRequestFinished(QNetworkReply *reply);

protected:
    // One implementation per request class. data is the reply's whole body when
    // the transfer succeeded, else empty; statusCode is the HTTP status (0 when
    // there was none).
    virtual void requestFinished(QNetworkReply *reply, const QByteArray &data, int statusCode) = 0;

    QNetworkRequest m_request;
    QNetworkAccessManager *m_manager = nullptr;
};
