#include "app/shell/logfilehandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <cstdio>

namespace LogFile {

QString levelPrefix(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg: return QStringLiteral("Warning: ");
    case QtCriticalMsg: return QStringLiteral("Critical: ");
    case QtFatalMsg: return QStringLiteral("Fatal: ");
    case QtDebugMsg:
    case QtInfoMsg: break;
    }
    return QString();
}

QString fileName(const QString &logDir, const QDateTime &now)
{
    return logDir + QLatin1Char('/') + now.toString(QStringLiteral("yyyy_MM_dd_hh")) + QStringLiteral(".txt");
}

void writeLine(const QString &logDir, const QDateTime &now, QtMsgType type, const QString &message)
{
    const QString line = levelPrefix(type) + message;
    const QString path = fileName(logDir, now);
    if (!QFile::exists(path))
        QDir().mkpath(logDir);
    QFile file(path);
    // Not opened as text: lines end in a bare line feed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream out(&file);
    out << now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ": " << line << '\n';
    out.flush();
}

namespace {

QString executableFolder()
{
    // The handler may be installed before the application object exists.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.canonicalPath();
}

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/ZB310ADriver/Log");
}

} // namespace

QString logFolder()
{
    static std::atomic_bool fallbackAnnounced{false};
    const QString beside = executableFolder() + QStringLiteral("/Log");
    if (QDir().mkpath(beside) && QFileInfo(beside).isWritable())
        return beside;
    const QString fallback = stateFolder();
    if (!fallbackAnnounced.exchange(true))
        std::fprintf(stderr, "ZB310ADriver: cannot write log files in %s, writing them to %s instead\n",
                     qPrintable(QDir::toNativeSeparators(beside)), qPrintable(QDir::toNativeSeparators(fallback)));
    return fallback;
}

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    writeLine(logFolder(), QDateTime::currentDateTime(), type, message);
}

} // namespace LogFile
