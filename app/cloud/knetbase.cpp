#include "app/cloud/knetbase.h"

#include "app/cloud/cloudlog.h"
#include "app/cloud/cloudsettings.h"
#include "app/settings/kconfigcommon.h"
#include "app/cloud/knetcommon.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrl>

namespace {

struct CodeText
{
    int code;
    const char *text;
};

// Result codes of the account service and the texts shown for them.
const CodeText kCodeTexts[] = {
    {-1, QT_TRANSLATE_NOOP("KNetBase", "Network connection error, please try later")},
    {0, QT_TRANSLATE_NOOP("KNetBase", "Successful")},
    {1, QT_TRANSLATE_NOOP("KNetBase", "Failed")},
    {2, QT_TRANSLATE_NOOP("KNetBase", "Signature error")},
    {3, QT_TRANSLATE_NOOP("KNetBase", "Remote call timeout")},
    {4, QT_TRANSLATE_NOOP("KNetBase", "Wrong request")},
    {5, QT_TRANSLATE_NOOP("KNetBase", "Request has expired")},
    {6, QT_TRANSLATE_NOOP("KNetBase", "No access rights")},
    {7, QT_TRANSLATE_NOOP("KNetBase", "Lack of necessary parameters")},
    {10001, QT_TRANSLATE_NOOP("KNetBase", "User does not exist")},
    {10002, QT_TRANSLATE_NOOP("KNetBase", "Invalid user")},
    {10003, QT_TRANSLATE_NOOP("KNetBase", "Mailbox or password error")},
    {10004, QT_TRANSLATE_NOOP("KNetBase", "User login failed")},
    {10005, QT_TRANSLATE_NOOP("KNetBase", "Registration failed")},
    {10006, QT_TRANSLATE_NOOP("KNetBase", "This mailbox has already been registered. Please register again with another mailbox")},
    {10007, QT_TRANSLATE_NOOP("KNetBase", "The old and new passwords are the same.")},
    {10008, QT_TRANSLATE_NOOP("KNetBase", "You are not a registered member yet, please register first")},
    {10009, QT_TRANSLATE_NOOP("KNetBase", "The two passwords input are inconsistent")},
    {10010, QT_TRANSLATE_NOOP("KNetBase", "Mailbox format error")},
    {10011, QT_TRANSLATE_NOOP("KNetBase", "Login timeout")},
    {10012, QT_TRANSLATE_NOOP("KNetBase", "Old password error")},
    {10013, QT_TRANSLATE_NOOP("KNetBase", "The mailbox address cannot be blank")},
    {10014, QT_TRANSLATE_NOOP("KNetBase", "The password cannot be blank")},
    {10015, QT_TRANSLATE_NOOP("KNetBase", "Verification code has expired")},
    {10016, QT_TRANSLATE_NOOP("KNetBase", "The verification code has been sent too many times. Please try again tomorrow")},
    {10017, QT_TRANSLATE_NOOP("KNetBase", "Verification code error")},
    {10018, QT_TRANSLATE_NOOP("KNetBase", "You have verified, no need repeating")},
    {10019, QT_TRANSLATE_NOOP("KNetBase", "Verification code error: Please fill in the verification code successfully verified at that time")},
    {10020, QT_TRANSLATE_NOOP("KNetBase", "The user has been frozen or logged out")},
    {10021, QT_TRANSLATE_NOOP("KNetBase", "The cell phone number cannot exceed 20 characters")},
    {10022, QT_TRANSLATE_NOOP("KNetBase", "The mailbox address length cannot exceed 50 characters")},
    {10023, QT_TRANSLATE_NOOP("KNetBase", "Pet name length cannot exceed 50 characters")},
    {10024, QT_TRANSLATE_NOOP("KNetBase", "The length of user name cannot exceed 50 characters")},
    {10025, QT_TRANSLATE_NOOP("KNetBase", "Password length cannot exceed 20 characters")},
    {10026, QT_TRANSLATE_NOOP("KNetBase", "Platform parameter error")},
    {10027, QT_TRANSLATE_NOOP("KNetBase", "User name cannot be blank")},
    {10028, QT_TRANSLATE_NOOP("KNetBase", "Pet name cannot be blank")},
    {10029, QT_TRANSLATE_NOOP("KNetBase", "Verification code cannot be empty")},
    {10030, QT_TRANSLATE_NOOP("KNetBase", "Please input 6 digits of verification code")},
    {10031, QT_TRANSLATE_NOOP("KNetBase", "This account has been disabled due to its being in too frequent operations")},
    {10047, QT_TRANSLATE_NOOP("KNetBase", "The mailbox is not registered")},
    {10050, QT_TRANSLATE_NOOP("KNetBase", "Pet name must not exceed 21 characters, one Chinese character takes up 3 characters, one emoticon takes up 4 characters")},
    {10056, QT_TRANSLATE_NOOP("KNetBase", "Nicknames cannot contain sensitive words")},
    {10057, QT_TRANSLATE_NOOP("KNetBase", "Email cannot contain sensitive words")},
};
const char kSystemBusy[] = QT_TRANSLATE_NOOP("KNetBase", "System busy");
const char kNotConnected[] = QT_TRANSLATE_NOOP("KNetBase", "Not connected to the network");

// The base URL to use, or an empty URL when the setting may not be used: the
// requests carry passwords and the token, so they go over https, or over plain
// http only to this computer.
QUrl serviceBaseUrl()
{
    QString text = KConfigCommon::instance()
                             ->getAppValue(CloudSettings::kServerUrlKey, CloudSettings::kDefaultServerUrl)
                             .toString()
                             .trimmed();
    if (text.isEmpty())
        text = CloudSettings::kDefaultServerUrl;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        qCWarning(lcCloud) << "the account service address is not a URL:" << text;
        return {};
    }
    const QString scheme = url.scheme().toLower();
    const bool loopback = url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback)) {
        qCWarning(lcCloud) << "the account service address must use https:" << text;
        return {};
    }
    return url;
}

} // namespace

KNetBase::KNetBase(QObject *parent)
    : KBaseApi(parent)
{
    m_request.setRawHeader("lang", "zh");
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
}

QString KNetBase::messageForCode(int code)
{
    for (const CodeText &entry : kCodeTexts) {
        if (entry.code == code)
            return QCoreApplication::translate("KNetBase", entry.text);
    }
    return QCoreApplication::translate("KNetBase", kSystemBusy);
}

QString KNetBase::pathForType(int type)
{
    switch (type) {
    case Login: return QStringLiteral("/v1/user/login");
    case Register: return QStringLiteral("/v1/user/register");
    case UpdatePassword: return QStringLiteral("/v1/user/updatePassword");
    case FindPassword: return QStringLiteral("/v1/user/findPassword");
    case ValidatePassword: return QStringLiteral("/v1/user/validatePassword");
    case NewPassword: return QStringLiteral("/v1/user/newPassword");
    case Version: return QStringLiteral("/v1/driver/version");
    case ConfigSave: return QStringLiteral("/v1/driver/config2/save");
    case ConfigGet: return QStringLiteral("/v1/driver/config2/get");
    default: return {};
    }
}

QString KNetBase::urlForType(int type)
{
    const QString path = pathForType(type);
    if (path.isEmpty())
        return {};
    const QUrl base = serviceBaseUrl();
    if (base.isEmpty())
        return {};
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text + path;
}

void KNetBase::request(int type, const QJsonObject &body)
{
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    KNetCommon *net = KNetCommon::instance();
    if (!net->isOnline()) {
        net->lookupHost();
        emit sigRequestFinished(-1, QCoreApplication::translate("KNetBase", kNotConnected));
        return;
    }
    // Log-in and registration never carry a token. The request object is
    // reused, so a header left from an earlier request is removed, never resent.
    QString token;
    if (type != Login && type != Register)
        token = KConfigCommon::instance()->getToken();
    if (token.isEmpty())
        m_request.setRawHeader("Authorization", QByteArray());
    else
        m_request.setRawHeader("Authorization", token.toUtf8());
    post(urlForType(type), data);
}

int KNetBase::replyCode(QNetworkReply *reply, const QByteArray &data, QJsonObject *object)
{
    if (reply->error() != QNetworkReply::NoError)
        return -1;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return -1;
    const QJsonObject obj = doc.object();
    if (object)
        *object = obj;
    const QJsonValue code = obj.value(QStringLiteral("code"));
    if (code.isUndefined())
        return 0;
    // toInt() is 0 for anything but a whole number: a "code" of another kind
    // must not read as success.
    if (!code.isDouble() || code.toDouble() != double(code.toInt()))
        return -1;
    return code.toInt();
}

void KNetBase::finishWithCode(QNetworkReply *reply, const QByteArray &data)
{
    QJsonObject obj;
    const int code = replyCode(reply, data, &obj);
    const QString serverMsg = obj.value(QStringLiteral("msg")).toString();
    qCDebug(lcCloud) << metaObject()->className() << "code" << code << serverMsg;
    emit sigRequestFinished(code, messageForCode(code));
}
