#include "tools/account-server/accountstore.h"

#include "tools/account-server/accountserverlog.h"

#include <sqlite3.h>

#include <optional>
#include <utility>

namespace {

// Schema of the account database. Emails compare without case so that
// "A@x.com" and "a@x.com" are one account.
const char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  nickname TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created INTEGER NOT NULL,
  failed_logins INTEGER NOT NULL DEFAULT 0,
  failed_since INTEGER NOT NULL DEFAULT 0,
  locked_until INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens(
  token_hash BLOB PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created INTEGER NOT NULL,
  expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS configs(
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  config_type TEXT NOT NULL,
  content TEXT NOT NULL,
  file_path TEXT NOT NULL DEFAULT '',
  updated INTEGER NOT NULL,
  PRIMARY KEY(user_id, config_type));
CREATE TABLE IF NOT EXISTS codes(
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL COLLATE NOCASE,
  code TEXT NOT NULL,
  created INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  verified INTEGER NOT NULL DEFAULT 0,
  used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS codes_by_email ON codes(email, created);
)sql";

// A prepared statement that finalises itself; values are only ever bound, never
// pasted into the SQL text.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            qCWarning(lcAccountServer) << "prepare failed:" << sqlite3_errmsg(db);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }

    Statement &bind(int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        if (m_stmt)
            sqlite3_bind_text(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int index, const QByteArray &blob)
    {
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, index, blob.constData(), blob.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int index, qint64 value)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    // Binds values to ?1, ?2, ... in their order.
    template <typename... Values>
    Statement &bindAll(const Values &...values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }
    bool run() { return step() == SQLITE_DONE; }

    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs a statement that returns no rows, with values bound to ?1, ?2, ...;
// true when it completed.
template <typename... Values>
bool runStatement(sqlite3 *db, const char *sql, const Values &...values)
{
    Statement s(db, sql);
    s.bindAll(values...);
    return s.run();
}

// The first row of a query, with values bound to ?1, ?2, ..., as read(row)
// makes it; nothing when the query has no row.
template <typename Read, typename... Values>
auto firstRow(sqlite3 *db, const char *sql, Read read, const Values &...values)
    -> std::optional<decltype(read(std::declval<const Statement &>()))>
{
    Statement s(db, sql);
    s.bindAll(values...);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return read(s);
}

} // namespace

AccountStore::~AccountStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool AccountStore::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        qCWarning(lcAccountServer) << "sql failed:" << message;
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool AccountStore::open(const QString &path, QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Another process holding the file briefly (a backup, sqlite3 shell) is waited for.
    sqlite3_busy_timeout(m_db, 2000);
    if (!exec("PRAGMA foreign_keys=ON;") || !exec(kSchema)) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

static AccountUser readUser(const Statement &s)
{
    AccountUser u;
    u.id = s.integer(0);
    u.email = s.text(1);
    u.nickname = s.text(2);
    u.passwordHash = s.text(3);
    u.failedLogins = int(s.integer(4));
    u.failedSince = s.integer(5);
    u.lockedUntil = s.integer(6);
    return u;
}

std::optional<AccountUser> AccountStore::userByEmail(const QString &email)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return firstRow(m_db, "SELECT id, email, nickname, password_hash, failed_logins, failed_since, locked_until "
                          "FROM users WHERE email = ?1", readUser, email);
}

std::optional<AccountUser> AccountStore::userById(qint64 id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return firstRow(m_db, "SELECT id, email, nickname, password_hash, failed_logins, failed_since, locked_until "
                          "FROM users WHERE id = ?1", readUser, id);
}

AccountStore::AddResult AccountStore::addUser(const QString &email, const QString &nickname,
                                              const QString &passwordHash, qint64 now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement s(m_db, "INSERT INTO users(email, nickname, password_hash, created) VALUES(?1, ?2, ?3, ?4)");
    const int rc = s.bindAll(email, nickname, passwordHash, now).step();
    if (rc == SQLITE_DONE)
        return AddResult::Added;
    if (rc == SQLITE_CONSTRAINT)
        return AddResult::Duplicate;
    qCWarning(lcAccountServer) << "addUser failed:" << sqlite3_errmsg(m_db);
    return AddResult::Failed;
}

bool AccountStore::setPasswordHash(qint64 userId, const QString &passwordHash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "UPDATE users SET password_hash = ?2, failed_logins = 0, failed_since = 0, locked_until = 0 "
                              "WHERE id = ?1", userId, passwordHash)
        && sqlite3_changes(m_db) == 1;
}

bool AccountStore::setLoginFailures(qint64 userId, int failures, qint64 since, qint64 lockedUntil)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "UPDATE users SET failed_logins = ?2, failed_since = ?3, locked_until = ?4 WHERE id = ?1",
                        userId, qint64(failures), since, lockedUntil);
}

bool AccountStore::addToken(const QByteArray &tokenHash, qint64 userId, qint64 now, qint64 expires)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Expired tokens of the user are dropped whenever a new one is issued.
    runStatement(m_db, "DELETE FROM tokens WHERE user_id = ?1 AND expires <= ?2", userId, now);
    return runStatement(m_db, "INSERT INTO tokens(token_hash, user_id, created, expires) VALUES(?1, ?2, ?3, ?4)",
                        tokenHash, userId, now, expires);
}

std::optional<std::pair<qint64, qint64>> AccountStore::tokenOwner(const QByteArray &tokenHash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return firstRow(m_db, "SELECT user_id, expires FROM tokens WHERE token_hash = ?1",
                    [](const Statement &s) { return std::make_pair(s.integer(0), s.integer(1)); }, tokenHash);
}

bool AccountStore::removeTokens(qint64 userId, const QByteArray &keepHash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "DELETE FROM tokens WHERE user_id = ?1 AND token_hash <> ?2", userId, keepHash);
}

bool AccountStore::saveConfig(qint64 userId, const QString &configType, const QString &content,
                              const QString &filePath, qint64 now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "INSERT INTO configs(user_id, config_type, content, file_path, updated) VALUES(?1, ?2, ?3, ?4, ?5) "
                              "ON CONFLICT(user_id, config_type) DO UPDATE SET content = excluded.content, "
                              "file_path = excluded.file_path, updated = excluded.updated",
                        userId, configType, content, filePath, now);
}

std::optional<QString> AccountStore::config(qint64 userId, const QString &configType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return firstRow(m_db, "SELECT content FROM configs WHERE user_id = ?1 AND config_type = ?2",
                    [](const Statement &s) { return s.text(0); }, userId, configType);
}

int AccountStore::codesSentSince(const QString &email, qint64 since)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return firstRow(m_db, "SELECT COUNT(*) FROM codes WHERE email = ?1 AND created > ?2",
                    [](const Statement &s) { return int(s.integer(0)); }, email, since)
        .value_or(0);
}

bool AccountStore::addCode(const QString &email, const QString &codeHash, qint64 now, qint64 expires)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "INSERT INTO codes(email, code, created, expires) VALUES(?1, ?2, ?3, ?4)",
                        email, codeHash, now, expires);
}

static AccountCode readCode(const Statement &s)
{
    AccountCode c;
    c.id = s.integer(0);
    c.codeHash = s.text(1);
    c.created = s.integer(2);
    c.expires = s.integer(3);
    c.attempts = int(s.integer(4));
    c.verified = s.integer(5) != 0;
    c.used = s.integer(6) != 0;
    return c;
}

std::optional<AccountCode> AccountStore::latestCode(const QString &email)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return firstRow(m_db, "SELECT id, code, created, expires, attempts, verified, used FROM codes "
                          "WHERE email = ?1 ORDER BY id DESC LIMIT 1", readCode, email);
}

bool AccountStore::takeCodeAttempt(qint64 codeId, int maxAttempts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "UPDATE codes SET attempts = attempts + 1 WHERE id = ?1 AND attempts < ?2",
                        codeId, qint64(maxAttempts))
        && sqlite3_changes(m_db) == 1;
}

bool AccountStore::returnCodeAttempt(qint64 codeId, bool verify)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "UPDATE codes SET attempts = MAX(attempts - 1, 0), verified = MAX(verified, ?2) "
                              "WHERE id = ?1",
                        codeId, qint64(verify ? 1 : 0));
}

bool AccountStore::consumeCode(qint64 codeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "UPDATE codes SET used = 1 WHERE id = ?1 AND verified = 1 AND used = 0", codeId)
        && sqlite3_changes(m_db) == 1;
}

QList<AccountStore::ClearCode> AccountStore::clearCodes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<ClearCode> codes;
    Statement s(m_db, "SELECT id, code, expires FROM codes WHERE code GLOB '[0-9][0-9][0-9][0-9][0-9][0-9]'");
    while (s.step() == SQLITE_ROW)
        codes.push_back({s.integer(0), s.text(1), s.integer(2)});
    return codes;
}

bool AccountStore::setCodeHash(qint64 codeId, const QString &codeHash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runStatement(m_db, "UPDATE codes SET code = ?2 WHERE id = ?1", codeId, codeHash);
}
