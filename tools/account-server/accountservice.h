#pragma once

#include "tools/account-server/accountstore.h"
#include "tools/account-server/mailoutbox.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Result codes of the account service's replies ("code" member); the client
// shows a fixed text for each. Only the codes this service produces are named.
namespace AccountResult {
enum : int {
    Success = 0,
    Failed = 1,
    Busy = 3, // "Remote call timeout" to the client: the service cannot take the request now
    WrongRequest = 4,
    NoAccess = 6,
    MissingParameter = 7,
    InvalidUser = 10002,
    WrongLogin = 10003,
    RegistrationFailed = 10005,
    MailboxTaken = 10006,
    SamePassword = 10007,
    PasswordsDiffer = 10009,
    MailboxFormat = 10010,
    LoginTimeout = 10011,
    OldPasswordWrong = 10012,
    MailboxBlank = 10013,
    PasswordBlank = 10014,
    CodeExpired = 10015,
    CodeSendLimit = 10016,
    CodeWrong = 10017,
    CodeAlreadyVerified = 10018,
    CodeNotVerified = 10019,
    MailboxTooLong = 10022,
    PasswordTooLong = 10025,
    PlatformParameter = 10026,
    NicknameBlank = 10028,
    CodeBlank = 10029,
    CodeFormat = 10030,
    TooManyAttempts = 10031,
    MailboxNotRegistered = 10047,
    NicknameTooLong = 10050,
};
// The reply's "msg" text for a code.
QString text(int code);
}

// Request paths served (appended to the service's base URL).
namespace AccountPath {
inline const QString kLogin = QStringLiteral("/v1/user/login");
inline const QString kRegister = QStringLiteral("/v1/user/register");
inline const QString kUpdatePassword = QStringLiteral("/v1/user/updatePassword");
inline const QString kFindPassword = QStringLiteral("/v1/user/findPassword");
inline const QString kValidatePassword = QStringLiteral("/v1/user/validatePassword");
inline const QString kNewPassword = QStringLiteral("/v1/user/newPassword");
inline const QString kVersion = QStringLiteral("/v1/driver/version");
inline const QString kConfigSave = QStringLiteral("/v1/driver/config2/save");
inline const QString kConfigGet = QStringLiteral("/v1/driver/config2/get");
QStringList all();
}

// Limits of the service; each is checked before anything is stored.
namespace AccountLimit {
// Lengths the client's own result texts announce ("cannot exceed 50 characters" ...).
constexpr int kMaxEmailLength = 50;
constexpr int kMaxNicknameBytes = 21; // UTF-8 bytes: a Chinese character counts 3, an emoji 4
constexpr int kMaxPasswordLength = 20;
constexpr int kCodeDigits = 6;
// A mailed code is good for ten minutes, long enough to read a mail, short for guessing.
constexpr qint64 kCodeLifetimeSecs = 10 * 60;
// Codes per mailbox in 24 hours: stops the service being used to flood a mailbox.
constexpr int kCodesPerDay = 5;
constexpr qint64 kCodeWindowSecs = 24 * 3600;
// Wrong guesses before a code is void: six digits must not be guessable by trying.
constexpr int kCodeMaxAttempts = 5;
// A login lasts 30 days; the client has no refresh, so it simply logs in again.
constexpr qint64 kTokenLifetimeSecs = 30LL * 24 * 3600;
// Wrong passwords within the window before logins are refused for the window.
constexpr int kLoginFailureLimit = 5;
constexpr qint64 kLoginFailureWindowSecs = 15 * 60;
// Configuration types and paths are short names; content is the 21-key button
// map (about 300 bytes), 16 KiB leaves room for growth without storing blobs.
constexpr int kMaxConfigTypeLength = 64;
constexpr int kMaxFilePathLength = 1024;
constexpr int kMaxConfigContentBytes = 16 * 1024;
constexpr int kMaxVersionTypeLength = 64;
// Password hashing takes 64 MiB per hash; at most two at once bound the memory.
constexpr int kMaxConcurrentHashes = 2;
}

// The version record served for one program name ("versionType").
struct AccountVersion
{
    QString version;
    QString downloadUrl;
};

struct AccountServiceSettings
{
    QString databasePath = QStringLiteral(":memory:");
    QString outboxPath;
    QHash<QString, AccountVersion> versions;
    // Seconds since the epoch; replaced by tests to move time on.
    std::function<qint64()> clock;
    // Argon2id cost of a password hash. The defaults are libsodium's
    // "interactive" level (64 MiB); tests lower them to stay fast.
    unsigned long long hashOpsLimit = 0;
    size_t hashMemLimit = 0;
};

// The account service without its HTTP layer: one JSON request body (and the
// request's "Authorization" header) in, one JSON reply and an optional token for
// the reply's "Authorization" header out. Safe to call from several threads.
class AccountService
{
public:
    struct Reply
    {
        QJsonObject body;          // {"code": int, "msg": string, "data": object}
        QByteArray authorization;  // token for the reply header; login only
    };

    explicit AccountService(AccountServiceSettings settings);
    ~AccountService();

    bool open(QString *error = nullptr);
    Reply handle(const QString &path, const QByteArray &body, const QByteArray &authorization);

    AccountStore &store() { return m_store; }

private:
    struct Caller;
    Reply login(const QJsonObject &in);
    Reply registerUser(const QJsonObject &in);
    Reply updatePassword(const QJsonObject &in, const AccountUser &user, const QByteArray &tokenHash);
    Reply findPassword(const QJsonObject &in);
    Reply validatePassword(const QJsonObject &in);
    Reply newPassword(const QJsonObject &in);
    Reply version(const QJsonObject &in);
    Reply saveConfig(const QJsonObject &in, const AccountUser &user);
    Reply getConfig(const QJsonObject &in, const AccountUser &user);

    int authenticate(const QByteArray &authorization, AccountUser *user, QByteArray *tokenHash);
    QString hashPassword(const QString &password);
    bool verifyPassword(const QString &hash, const QString &password);
    qint64 now() const;

    AccountServiceSettings m_settings;
    AccountStore m_store;
    std::unique_ptr<MailOutbox> m_outbox;
    QString m_dummyHash; // verified against for unknown mailboxes, so timing tells nothing

    std::mutex m_hashMutex;
    std::condition_variable m_hashFree;
    int m_hashesRunning = 0;
};
