#include "tools/account-server/accountservice.h"

#include "tools/account-server/accountserverlog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

#include <sodium.h>

QString AccountResult::text(int code)
{
    switch (code) {
    case Success: return QStringLiteral("Successful");
    case Failed: return QStringLiteral("Failed");
    case Busy: return QStringLiteral("Remote call timeout");
    case WrongRequest: return QStringLiteral("Wrong request");
    case NoAccess: return QStringLiteral("No access rights");
    case MissingParameter: return QStringLiteral("Lack of necessary parameters");
    case InvalidUser: return QStringLiteral("Invalid user");
    case WrongLogin: return QStringLiteral("Mailbox or password error");
    case RegistrationFailed: return QStringLiteral("Registration failed");
    case MailboxTaken: return QStringLiteral("This mailbox has already been registered. Please register again with another mailbox");
    case SamePassword: return QStringLiteral("The old and new passwords are the same.");
    case PasswordsDiffer: return QStringLiteral("The two passwords input are inconsistent");
    case MailboxFormat: return QStringLiteral("Mailbox format error");
    case LoginTimeout: return QStringLiteral("Login timeout");
    case OldPasswordWrong: return QStringLiteral("Old password error");
    case MailboxBlank: return QStringLiteral("The mailbox address cannot be blank");
    case PasswordBlank: return QStringLiteral("The password cannot be blank");
    case CodeExpired: return QStringLiteral("Verification code has expired");
    case CodeSendLimit: return QStringLiteral("The verification code has been sent too many times. Please try again tomorrow");
    case CodeWrong: return QStringLiteral("Verification code error");
    case CodeAlreadyVerified: return QStringLiteral("You have verified, no need repeating");
    case CodeNotVerified: return QStringLiteral("Verification code error: Please fill in the verification code successfully verified at that time");
    case MailboxTooLong: return QStringLiteral("The mailbox address length cannot exceed 50 characters");
    case PasswordTooLong: return QStringLiteral("Password length cannot exceed 20 characters");
    case PlatformParameter: return QStringLiteral("Platform parameter error");
    case NicknameBlank: return QStringLiteral("Pet name cannot be blank");
    case CodeBlank: return QStringLiteral("Verification code cannot be empty");
    case CodeFormat: return QStringLiteral("Please input 6 digits of verification code");
    case TooManyAttempts: return QStringLiteral("This account has been disabled due to its being in too frequent operations");
    case MailboxNotRegistered: return QStringLiteral("The mailbox is not registered");
    case NicknameTooLong: return QStringLiteral("Pet name must not exceed 21 characters, one Chinese character takes up 3 characters, one emoticon takes up 4 characters");
    default: return QStringLiteral("System busy");
    }
}

QStringList AccountPath::all()
{
    return {kLogin, kRegister, kUpdatePassword, kFindPassword, kValidatePassword,
            kNewPassword, kVersion, kConfigSave, kConfigGet};
}

namespace {

using Reply = AccountService::Reply;

Reply result(int code, const QJsonObject &data = QJsonObject())
{
    Reply r;
    r.body = QJsonObject{{QStringLiteral("code"), code},
                         {QStringLiteral("msg"), AccountResult::text(code)},
                         {QStringLiteral("data"), data}};
    return r;
}

// Reads the string members of a request body. The first member that is absent
// gives "missing", one that is not a string gives "wrong type".
class Fields
{
public:
    Fields(const QJsonObject &in, std::initializer_list<const char *> required)
    {
        for (const char *name : required) {
            const QJsonValue v = in.value(QLatin1String(name));
            if (v.isUndefined() || v.isNull()) {
                m_error = AccountResult::MissingParameter;
                return;
            }
            if (!v.isString()) {
                m_error = AccountResult::WrongRequest;
                return;
            }
            m_values.insert(QLatin1String(name), v.toString());
        }
    }
    int error() const { return m_error; }
    QString operator[](const char *name) const { return m_values.value(QLatin1String(name)); }

private:
    QHash<QString, QString> m_values;
    int m_error = AccountResult::Success;
};

// Printable text without "@" or white space on both sides of one "@", and a dot
// in the domain. Control characters never reach the database or the outbox.
// Built per call (a few microseconds): requests run on several threads.
bool looksLikeEmail(const QString &email)
{
    const QRegularExpression pattern(QStringLiteral(
        "^[^@\\s\\x{0}-\\x{1f}\\x{7f}]+@[^@\\s\\x{0}-\\x{1f}\\x{7f}]+\\.[^@\\s\\x{0}-\\x{1f}\\x{7f}]+$"));
    return pattern.match(email).hasMatch();
}

bool isSixDigits(const QString &code)
{
    if (code.size() != AccountLimit::kCodeDigits)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// 0 when the e-mail is acceptable, else the result code.
int checkEmail(const QString &email)
{
    if (email.isEmpty())
        return AccountResult::MailboxBlank;
    if (email.size() > AccountLimit::kMaxEmailLength)
        return AccountResult::MailboxTooLong;
    if (!looksLikeEmail(email))
        return AccountResult::MailboxFormat;
    return AccountResult::Success;
}

int checkNewPassword(const QString &password)
{
    if (password.isEmpty())
        return AccountResult::PasswordBlank;
    if (password.size() > AccountLimit::kMaxPasswordLength)
        return AccountResult::PasswordTooLong;
    return AccountResult::Success;
}

int checkCode(const QString &code)
{
    if (code.isEmpty())
        return AccountResult::CodeBlank;
    if (!isSixDigits(code))
        return AccountResult::CodeFormat;
    return AccountResult::Success;
}

// The trimmed "email" and "captcha" fields of a password-reset step. 0 when
// both are acceptable, else the result code of the first fault.
int readEmailAndCode(const Fields &f, QString *email, QString *captcha)
{
    if (f.error())
        return f.error();
    *email = f["email"].trimmed();
    *captcha = f["captcha"].trimmed();
    if (const int bad = checkEmail(*email))
        return bad;
    return checkCode(*captcha);
}

// Tokens are kept in the database only as their BLAKE2b hash: a copy of the
// database does not log anybody in.
QByteArray tokenHash(const QByteArray &token)
{
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(token.constData()),
                       size_t(token.size()), nullptr, 0);
    return out;
}

// 32 random bytes in URL-safe base64 (43 characters).
QByteArray newToken()
{
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    return QByteArray(text);
}

} // namespace

AccountService::AccountService(AccountServiceSettings settings)
    : m_settings(std::move(settings))
{
    if (!m_settings.clock)
        m_settings.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    if (m_settings.hashOpsLimit == 0)
        m_settings.hashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (m_settings.hashMemLimit == 0)
        m_settings.hashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (!m_settings.outboxPath.isEmpty())
        m_outbox = std::make_unique<MailOutbox>(m_settings.outboxPath);
}

AccountService::~AccountService() = default;

qint64 AccountService::now() const
{
    return m_settings.clock();
}

bool AccountService::open(QString *error)
{
    if (sodium_init() < 0) {
        if (error)
            *error = QStringLiteral("libsodium cannot be initialised");
        return false;
    }
    if (!m_store.open(m_settings.databasePath, error))
        return false;
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    m_dummyHash = hashPassword(QString::fromLatin1(QByteArray(reinterpret_cast<char *>(raw), sizeof raw).toHex()));
    if (m_dummyHash.isEmpty()) {
        if (error)
            *error = QStringLiteral("password hashing failed (out of memory?)");
        return false;
    }
    // Codes an older version kept in clear: a live one is hashed, a spent one voided.
    for (const AccountStore::ClearCode &clear : m_store.clearCodes())
        m_store.setCodeHash(clear.id, clear.expires > now() ? hashPassword(clear.code) : QString());
    return true;
}

QString AccountService::hashPassword(const QString &password)
{
    std::unique_lock<std::mutex> lock(m_hashMutex);
    m_hashFree.wait(lock, [this] { return m_hashesRunning < AccountLimit::kMaxConcurrentHashes; });
    ++m_hashesRunning;
    lock.unlock();

    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool ok = crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()),
                                      m_settings.hashOpsLimit, m_settings.hashMemLimit) == 0;

    lock.lock();
    --m_hashesRunning;
    m_hashFree.notify_one();
    return ok ? QString::fromLatin1(out) : QString();
}

bool AccountService::verifyPassword(const QString &hash, const QString &password)
{
    std::unique_lock<std::mutex> lock(m_hashMutex);
    m_hashFree.wait(lock, [this] { return m_hashesRunning < AccountLimit::kMaxConcurrentHashes; });
    ++m_hashesRunning;
    lock.unlock();

    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(h.constData(), utf8.constData(), size_t(utf8.size())) == 0;

    lock.lock();
    --m_hashesRunning;
    m_hashFree.notify_one();
    return ok;
}

int AccountService::authenticate(const QByteArray &authorization, AccountUser *user, QByteArray *hash)
{
    QByteArray token = authorization.trimmed();
    // The program sends the bare token; a "Bearer " prefix is accepted as well.
    if (token.startsWith("Bearer "))
        token = token.mid(7).trimmed();
    if (token.isEmpty())
        return AccountResult::NoAccess;
    *hash = tokenHash(token);
    const auto owner = m_store.tokenOwner(*hash);
    if (!owner)
        return AccountResult::NoAccess;
    if (owner->second <= now())
        return AccountResult::LoginTimeout;
    const auto found = m_store.userById(owner->first);
    if (!found)
        return AccountResult::InvalidUser;
    *user = *found;
    return AccountResult::Success;
}

AccountService::Reply AccountService::handle(const QString &path, const QByteArray &body,
                                             const QByteArray &authorization)
{
    if (!AccountPath::all().contains(path))
        return result(AccountResult::WrongRequest);

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcAccountServer) << path << "body is not a JSON object";
        return result(AccountResult::WrongRequest);
    }
    const QJsonObject in = doc.object();

    if (path == AccountPath::kLogin)
        return login(in);
    if (path == AccountPath::kRegister)
        return registerUser(in);
    if (path == AccountPath::kFindPassword)
        return findPassword(in);
    if (path == AccountPath::kValidatePassword)
        return validatePassword(in);
    if (path == AccountPath::kNewPassword)
        return newPassword(in);
    if (path == AccountPath::kVersion)
        return version(in);

    // The remaining requests act on the account the token belongs to.
    AccountUser user;
    QByteArray hash;
    const int auth = authenticate(authorization, &user, &hash);
    if (auth != AccountResult::Success)
        return result(auth);
    if (path == AccountPath::kUpdatePassword)
        return updatePassword(in, user, hash);
    if (path == AccountPath::kConfigSave)
        return saveConfig(in, user);
    return getConfig(in, user);
}

AccountService::Reply AccountService::login(const QJsonObject &in)
{
    const Fields f(in, {"email", "password"});
    if (f.error())
        return result(f.error());
    const QString email = f["email"].trimmed();
    const QString password = f["password"];
    if (const int bad = checkEmail(email))
        return result(bad);
    if (password.isEmpty())
        return result(AccountResult::PasswordBlank);

    const qint64 t = now();
    const auto user = m_store.userByEmail(email);
    if (!user) {
        verifyPassword(m_dummyHash, password);
        return result(AccountResult::WrongLogin);
    }
    if (user->lockedUntil > t)
        return result(AccountResult::TooManyAttempts);
    if (password.size() > AccountLimit::kMaxPasswordLength || !verifyPassword(user->passwordHash, password)) {
        const bool windowOver = t - user->failedSince >= AccountLimit::kLoginFailureWindowSecs;
        const int failures = windowOver ? 1 : user->failedLogins + 1;
        const qint64 since = windowOver ? t : user->failedSince;
        const bool lock = failures >= AccountLimit::kLoginFailureLimit;
        m_store.setLoginFailures(user->id, lock ? 0 : failures, lock ? t : since,
                                 lock ? t + AccountLimit::kLoginFailureWindowSecs : 0);
        qCInfo(lcAccountServer) << "login failed for user" << user->id << (lock ? "(locked)" : "");
        return result(lock ? AccountResult::TooManyAttempts : AccountResult::WrongLogin);
    }
    if (user->failedLogins || user->lockedUntil)
        m_store.setLoginFailures(user->id, 0, 0, 0);

    const QByteArray token = newToken();
    if (!m_store.addToken(tokenHash(token), user->id, t, t + AccountLimit::kTokenLifetimeSecs))
        return result(AccountResult::Failed);
    qCInfo(lcAccountServer) << "login of user" << user->id;
    Reply r = result(AccountResult::Success, QJsonObject{{QStringLiteral("nickname"), user->nickname},
                                                         {QStringLiteral("email"), user->email}});
    r.authorization = token;
    return r;
}

AccountService::Reply AccountService::registerUser(const QJsonObject &in)
{
    const Fields f(in, {"nickname", "email", "password", "rePassword"});
    if (f.error())
        return result(f.error());
    const QString nickname = f["nickname"].trimmed();
    const QString email = f["email"].trimmed();
    if (nickname.isEmpty())
        return result(AccountResult::NicknameBlank);
    if (nickname.toUtf8().size() > AccountLimit::kMaxNicknameBytes)
        return result(AccountResult::NicknameTooLong);
    if (const int bad = checkEmail(email))
        return result(bad);
    if (const int bad = checkNewPassword(f["password"]))
        return result(bad);
    if (f["password"] != f["rePassword"])
        return result(AccountResult::PasswordsDiffer);
    if (m_store.userByEmail(email))
        return result(AccountResult::MailboxTaken);

    const QString hash = hashPassword(f["password"]);
    if (hash.isEmpty())
        return result(AccountResult::RegistrationFailed);
    switch (m_store.addUser(email, nickname, hash, now())) {
    case AccountStore::AddResult::Added:
        break;
    case AccountStore::AddResult::Duplicate:
        return result(AccountResult::MailboxTaken);
    case AccountStore::AddResult::Failed:
        return result(AccountResult::RegistrationFailed);
    }
    qCInfo(lcAccountServer) << "registered a new account";
    return result(AccountResult::Success, QJsonObject{{QStringLiteral("nickname"), nickname},
                                                      {QStringLiteral("email"), email}});
}

AccountService::Reply AccountService::updatePassword(const QJsonObject &in, const AccountUser &user,
                                                     const QByteArray &currentToken)
{
    const Fields f(in, {"password", "rePassword"});
    if (f.error())
        return result(f.error());
    const QString current = f["password"];
    const QString next = f["rePassword"];
    if (current.isEmpty())
        return result(AccountResult::PasswordBlank);
    if (const int bad = checkNewPassword(next))
        return result(bad);
    if (current.size() > AccountLimit::kMaxPasswordLength || !verifyPassword(user.passwordHash, current))
        return result(AccountResult::OldPasswordWrong);
    if (current == next)
        return result(AccountResult::SamePassword);
    const QString hash = hashPassword(next);
    if (hash.isEmpty() || !m_store.setPasswordHash(user.id, hash))
        return result(AccountResult::Failed);
    // Other sessions end with the old password; this one stays logged in.
    m_store.removeTokens(user.id, currentToken);
    qCInfo(lcAccountServer) << "password changed for user" << user.id;
    return result(AccountResult::Success);
}

AccountService::Reply AccountService::findPassword(const QJsonObject &in)
{
    const Fields f(in, {"email"});
    if (f.error())
        return result(f.error());
    const QString email = f["email"].trimmed();
    if (const int bad = checkEmail(email))
        return result(bad);
    const auto user = m_store.userByEmail(email);
    if (!user)
        return result(AccountResult::MailboxNotRegistered);
    const qint64 t = now();
    if (m_store.codesSentSince(user->email, t - AccountLimit::kCodeWindowSecs) >= AccountLimit::kCodesPerDay)
        return result(AccountResult::CodeSendLimit);

    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1000000), AccountLimit::kCodeDigits, 10, QLatin1Char('0'));
    const qint64 expires = t + AccountLimit::kCodeLifetimeSecs;
    // Stored as a slow salted hash, like a password: six digits hashed fast
    // would be found again from a copy of the database within a second.
    const QString hash = hashPassword(code);
    if (hash.isEmpty())
        return result(AccountResult::Failed);
    if (!m_outbox || !m_outbox->sendCode(user->email, code, t, expires))
        return result(AccountResult::Failed);
    if (!m_store.addCode(user->email, hash, t, expires))
        return result(AccountResult::Failed);
    qCInfo(lcAccountServer) << "verification code sent to user" << user->id;
    return result(AccountResult::Success);
}

AccountService::Reply AccountService::validatePassword(const QJsonObject &in)
{
    const Fields f(in, {"email", "captcha"});
    QString email;
    QString captcha;
    if (const int bad = readEmailAndCode(f, &email, &captcha))
        return result(bad);
    const auto user = m_store.userByEmail(email);
    if (!user)
        return result(AccountResult::MailboxNotRegistered);
    const auto code = m_store.latestCode(user->email);
    if (!code || code->used || code->attempts >= AccountLimit::kCodeMaxAttempts)
        return result(AccountResult::CodeWrong);
    if (code->expires <= now())
        return result(AccountResult::CodeExpired);
    // The guess is counted before the (slow) check, so that guesses sent at
    // the same time cannot get past the limit.
    if (!m_store.takeCodeAttempt(code->id, AccountLimit::kCodeMaxAttempts)
        || !verifyPassword(code->codeHash, captcha))
        return result(AccountResult::CodeWrong);
    m_store.returnCodeAttempt(code->id, true);
    if (code->verified)
        return result(AccountResult::CodeAlreadyVerified);
    return result(AccountResult::Success);
}

AccountService::Reply AccountService::newPassword(const QJsonObject &in)
{
    const Fields f(in, {"email", "captcha", "password"});
    QString email;
    QString captcha;
    if (const int bad = readEmailAndCode(f, &email, &captcha))
        return result(bad);
    if (const int bad = checkNewPassword(f["password"]))
        return result(bad);
    const auto user = m_store.userByEmail(email);
    if (!user)
        return result(AccountResult::MailboxNotRegistered);
    const auto code = m_store.latestCode(user->email);
    if (!code || !code->verified || code->used)
        return result(AccountResult::CodeNotVerified);
    // Wrong codes count here too: a verified code is not open to guessing.
    if (!m_store.takeCodeAttempt(code->id, AccountLimit::kCodeMaxAttempts)
        || !verifyPassword(code->codeHash, captcha))
        return result(AccountResult::CodeNotVerified);
    m_store.returnCodeAttempt(code->id, false);
    if (code->expires <= now())
        return result(AccountResult::CodeExpired);
    const QString hash = hashPassword(f["password"]);
    if (hash.isEmpty())
        return result(AccountResult::Failed);
    if (!m_store.consumeCode(code->id))
        return result(AccountResult::CodeNotVerified);
    if (!m_store.setPasswordHash(user->id, hash))
        return result(AccountResult::Failed);
    // Whoever knew the old password is logged out everywhere.
    m_store.removeTokens(user->id);
    qCInfo(lcAccountServer) << "password reset for user" << user->id;
    return result(AccountResult::Success);
}

AccountService::Reply AccountService::version(const QJsonObject &in)
{
    const Fields f(in, {"versionType"});
    if (f.error())
        return result(f.error());
    const QString type = f["versionType"];
    if (type.isEmpty() || type.size() > AccountLimit::kMaxVersionTypeLength || !m_settings.versions.contains(type))
        return result(AccountResult::PlatformParameter);
    const AccountVersion v = m_settings.versions.value(type);
    return result(AccountResult::Success, QJsonObject{{QStringLiteral("version"), v.version},
                                                      {QStringLiteral("downloadUrl"), v.downloadUrl}});
}

AccountService::Reply AccountService::saveConfig(const QJsonObject &in, const AccountUser &user)
{
    const Fields f(in, {"configType", "configContent"});
    if (f.error())
        return result(f.error());
    const QString type = f["configType"];
    const QString content = f["configContent"];
    QString filePath;
    const QJsonValue pathValue = in.value(QStringLiteral("filePath"));
    if (pathValue.isString())
        filePath = pathValue.toString();
    else if (!pathValue.isUndefined() && !pathValue.isNull())
        return result(AccountResult::WrongRequest);
    if (type.isEmpty())
        return result(AccountResult::MissingParameter);
    if (type.size() > AccountLimit::kMaxConfigTypeLength || filePath.size() > AccountLimit::kMaxFilePathLength
        || content.toUtf8().size() > AccountLimit::kMaxConfigContentBytes)
        return result(AccountResult::WrongRequest);
    if (!m_store.saveConfig(user.id, type, content, filePath, now()))
        return result(AccountResult::Failed);
    return result(AccountResult::Success);
}

AccountService::Reply AccountService::getConfig(const QJsonObject &in, const AccountUser &user)
{
    const Fields f(in, {"configType"});
    if (f.error())
        return result(f.error());
    const QString type = f["configType"];
    if (type.isEmpty())
        return result(AccountResult::MissingParameter);
    if (type.size() > AccountLimit::kMaxConfigTypeLength)
        return result(AccountResult::WrongRequest);
    const auto content = m_store.config(user.id, type);
    if (!content)
        return result(AccountResult::Failed); // nothing uploaded for this type yet
    return result(AccountResult::Success, QJsonObject{{QStringLiteral("configType"), type},
                                                      {QStringLiteral("configContent"), *content}});
}
