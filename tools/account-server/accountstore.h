#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

struct sqlite3;

// One registered account.
struct AccountUser
{
    qint64 id = 0;
    QString email;
    QString nickname;
    QString passwordHash;   // libsodium crypto_pwhash_str() string
    int failedLogins = 0;   // wrong passwords since failedSince
    qint64 failedSince = 0; // start of the current failure window (epoch seconds)
    qint64 lockedUntil = 0; // logins refused until then (epoch seconds)
};

// One verification code sent for a forgotten password. Only its hash is kept:
// six digits in a copy of the database must not reset anybody's password.
struct AccountCode
{
    qint64 id = 0;
    QString codeHash;       // libsodium crypto_pwhash_str() string of the code
    qint64 created = 0;
    qint64 expires = 0;
    int attempts = 0;      // wrong guesses so far
    bool verified = false; // the code was confirmed by validatePassword
    bool used = false;     // the code already set a new password
};

// SQLite storage of the account service. Every statement is parameterised;
// each call is one statement (or one transaction) under the store's lock, so the
// store may be used from the HTTP server's worker threads.
class AccountStore
{
public:
    enum class AddResult { Added, Duplicate, Failed };

    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // Opens (creating when needed) the database at path; ":memory:" keeps it in memory.
    bool open(const QString &path, QString *error = nullptr);

    std::optional<AccountUser> userByEmail(const QString &email);
    std::optional<AccountUser> userById(qint64 id);
    AddResult addUser(const QString &email, const QString &nickname, const QString &passwordHash, qint64 now);
    bool setPasswordHash(qint64 userId, const QString &passwordHash);
    bool setLoginFailures(qint64 userId, int failures, qint64 since, qint64 lockedUntil);

    // Tokens are stored only as a hash of the token text.
    bool addToken(const QByteArray &tokenHash, qint64 userId, qint64 now, qint64 expires);
    // The owner and expiry of a token; nullopt when unknown.
    std::optional<std::pair<qint64, qint64>> tokenOwner(const QByteArray &tokenHash);
    // Removes every token of the user except keepHash (when not empty).
    bool removeTokens(qint64 userId, const QByteArray &keepHash = QByteArray());

    bool saveConfig(qint64 userId, const QString &configType, const QString &content, const QString &filePath, qint64 now);
    std::optional<QString> config(qint64 userId, const QString &configType);

    int codesSentSince(const QString &email, qint64 since);
    bool addCode(const QString &email, const QString &codeHash, qint64 now, qint64 expires);
    std::optional<AccountCode> latestCode(const QString &email);
    // Counts one guess before it is checked, so that guesses made at the same
    // time cannot pass the limit; false when the code has had maxAttempts.
    bool takeCodeAttempt(qint64 codeId, int maxAttempts);
    // The guess was right: gives its attempt back and, with verify, marks the code verified.
    bool returnCodeAttempt(qint64 codeId, bool verify);
    // Marks a verified, unused code as used; false when another request was first.
    bool consumeCode(qint64 codeId);

    // Codes that an older version stored in clear (six digits), with their
    // id and expiry, to be replaced by their hash.
    struct ClearCode
    {
        qint64 id;
        QString code;
        qint64 expires;
    };
    QList<ClearCode> clearCodes();
    bool setCodeHash(qint64 codeId, const QString &codeHash);

private:
    bool exec(const char *sql);

    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
};
