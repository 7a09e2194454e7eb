#include "tools/account-server/mailoutbox.h"

#include "tools/account-server/accountserverlog.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

bool MailOutbox::sendCode(const QString &to, const QString &code, qint64 now, qint64 expires)
{
    const auto iso = [](qint64 secs) {
        return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
    };
    QJsonObject mail{{QStringLiteral("time"), iso(now)},
                     {QStringLiteral("to"), to},
                     {QStringLiteral("subject"), QStringLiteral("ZB310A verification code")},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("expires"), iso(expires)}};
    const QByteArray line = QJsonDocument(mail).toJson(QJsonDocument::Compact) + '\n';

    std::lock_guard<std::mutex> lock(m_mutex);
    QFile file(m_path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcAccountServer) << "cannot open outbox" << m_path << file.errorString();
        return false;
    }
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(line) != line.size() || !file.flush()) {
        qCWarning(lcAccountServer) << "cannot write outbox" << m_path << file.errorString();
        return false;
    }
    return true;
}
