#pragma once

#include "app/cloud/kbaseapi.h"

#include <QJsonObject>

// The account service's conventions on top of KBaseApi: the "lang" and JSON
// headers, the table of request paths, the token header, the result-code texts
// and the one completion signal of every request.
//
// Reply body of every request (HTTP 200):
//   {"code": 0, "msg": "Successful", "data": {...}}
// "code" is 0 on success, else one of the codes of messageForCode(); "data"
// holds what each request reads.
class KNetBase : public KBaseApi
{
    Q_OBJECT

public:
    // Request types; each has one path under the service's base URL.
    enum RequestType {
        Login = 1,           // "/v1/user/login"
        Register = 2,        // "/v1/user/register"
        UpdatePassword = 3,  // "/v1/user/updatePassword"
        FindPassword = 4,    // "/v1/user/findPassword"
        ValidatePassword = 5,// "/v1/user/validatePassword"
        NewPassword = 6,     // "/v1/user/newPassword"
        Version = 7,         // "/v1/driver/version"
        ConfigSave = 8,      // "/v1/driver/config2/save"
        ConfigGet = 9,       // "/v1/driver/config2/get"
    };

    explicit KNetBase(QObject *parent = nullptr);

    // Sends body to the path of type, unless the network is unreachable.
    void request(int type, const QJsonObject &body);

    // The translated text of a result code; "System busy" for unknown codes.
    static QString messageForCode(int code);
    // The path of a request type; empty for an unknown type.
    static QString pathForType(int type);
    // Base URL + path of type; empty for an unknown type or a base URL that may
    // not be used (see CloudSettings::kServerUrlKey).
    static QString urlForType(int type);

signals:
    void sigRequestFinished(int code, QString msg);

protected:
    // The result code of a reply: -1 when the transfer failed or the body is not
    // a JSON object or its "code" is not an integer, 0 when "code" is absent.
    // object receives the parsed body when it is a JSON object.
    static int replyCode(QNetworkReply *reply, const QByteArray &data, QJsonObject *object = nullptr);
    // The shared handling: emits sigRequestFinished with the code's table text.
    void finishWithCode(QNetworkReply *reply, const QByteArray &data);
};
