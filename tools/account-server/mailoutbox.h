#pragma once

#include <QString>

#include <mutex>

// Stands in for the mail server: every verification mail is appended to one
// local file instead of being sent.
//
// Format: one JSON object per line (UTF-8), for example
//   {"code":"042917","expires":"2026-12-16T06:40:00Z","subject":"ZB310A verification code","time":"2026-12-16T06:30:00Z","to":"ann@example.com"}
// "time" and "expires" are UTC in ISO 8601; "code" is always six digits.
// The file is created readable by its owner only (the codes reset passwords).
class MailOutbox
{
public:
    explicit MailOutbox(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    // Appends one mail; false when the file cannot be written.
    bool sendCode(const QString &to, const QString &code, qint64 now, qint64 expires);

private:
    QString m_path;
    std::mutex m_mutex;
};
