#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

// The reference account service (zb310a-account-server) as a child process on
// 127.0.0.1 and a free port, with its database and mail outbox in a
// temporary folder.
class AccountServerProcess
{
    // A test that dies (an abort, a time-out) takes the service with it: an
    // orphaned service would keep the test's output open and CTest waiting.
    class ChildProcess : public QProcess
    {
    protected:
        void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
    };

public:
    ~AccountServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const QStringList &extraArguments = {})
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(ACCOUNT_SERVER_PROGRAM),
                        QStringList{"--port", "0", "--database", m_dir.filePath("accounts.sqlite"),
                                    "--outbox", outboxPath()} + extraArguments);
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
        }
        const auto m = QRegularExpression(QStringLiteral("listening on (https?://127\\.0\\.0\\.1:\\d+)")).match(QString::fromUtf8(out));
        if (!m.hasMatch()) {
            qWarning("account server did not start: %s %s", out.constData(), m_process.readAllStandardError().constData());
            return false;
        }
        m_baseUrl = m.captured(1);
        return true;
    }

    QString baseUrl() const { return m_baseUrl; }
    QString outboxPath() const { return m_dir.filePath(QStringLiteral("outbox.jsonl")); }
    QString dir() const { return m_dir.path(); }

    // The code of the newest verification mail to an address.
    QString lastMailedCode(const QString &to) const
    {
        QFile f(outboxPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString code;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonObject mail = QJsonDocument::fromJson(line).object();
            if (mail.value(QStringLiteral("to")).toString() == to)
                code = mail.value(QStringLiteral("code")).toString();
        }
        return code;
    }

private:
    QTemporaryDir m_dir;
    ChildProcess m_process;
    QString m_baseUrl;
};
