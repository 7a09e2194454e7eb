// Linux backend of the shell service.
//
//   open path       a program (an executable file that is an ELF binary or
//                   starts with "#!") runs; anything else (documents,
//                   folders, URLs, .desktop files through gio) goes to
//                   xdg-open as one argument, the path made absolute so it
//                   never reads as an option
//   play sound      pw-play, paplay or canberra-gtk-play from PATH, else
//                   the file's application (open path)
//   start with the  $XDG_CONFIG_HOME/autostart/<name>.desktop, Exec quoted
//   session         (desktopentry.h); Hidden=true or
//                   X-GNOME-Autostart-enabled=false count as off
#include "platform/shell/desktopentry.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

Q_LOGGING_CATEGORY(lcShellService, "zb310a.platform.shell")

namespace platform {

namespace {

// Paths in log and error lines are cut: they may come from a settings
// file someone else wrote.
QString shown(const QString &path)
{
    constexpr int kMaxShown = 200;
    return path.size() <= kMaxShown ? path : path.left(kMaxShown) + QStringLiteral("...");
}

bool isProgram(const QFileInfo &info)
{
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!");
}

// "scheme:..." with a scheme of two letters or more (mailto:, https:).
bool looksLikeUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() >= 2 && !url.isRelative();
}

class LinuxShell final : public Shell
{
public:
    explicit LinuxShell(QString autostartFolder) : m_autostartFolder(std::move(autostartFolder)) {}

    ActionResult openPath(const QString &path) override
    {
        if (path.trimmed().isEmpty())
            return ActionResult::failed(QStringLiteral("no path to open"));
        QString local = path;
        if (!QFileInfo::exists(path) && looksLikeUrl(path)) {
            const QUrl url(path);
            if (!url.isLocalFile())
                return openWith(QStringLiteral("xdg-open"), url.toString(QUrl::FullyEncoded));
            local = url.toLocalFile();
        }
        const QFileInfo info(local);
        if (!info.exists())
            return ActionResult::failed(QStringLiteral("no such file or folder: %1").arg(shown(path)));
        const QString absolute = info.absoluteFilePath();
        if (isProgram(info)) {
            if (QProcess::startDetached(absolute, {}))
                return ActionResult::done();
            return ActionResult::failed(QStringLiteral("cannot start %1").arg(shown(absolute)));
        }
        if (info.isFile() && info.suffix() == QLatin1String("desktop")) {
            const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
            if (!gio.isEmpty() && QProcess::startDetached(gio, {QStringLiteral("launch"), absolute}))
                return ActionResult::done();
        }
        return openWith(QStringLiteral("xdg-open"), absolute);
    }

    ActionResult playSound(const QString &path) override
    {
        const QFileInfo info(path);
        if (path.trimmed().isEmpty() || !info.isFile())
            return ActionResult::failed(QStringLiteral("no such sound file: %1").arg(shown(path)));
        const QString absolute = info.absoluteFilePath();
        const struct
        {
            const char *program;
            const char *option;
        } players[] = {{"pw-play", nullptr}, {"paplay", nullptr}, {"canberra-gtk-play", "--file"}};
        for (const auto &player : players) {
            const QString program = QStandardPaths::findExecutable(QLatin1String(player.program));
            if (program.isEmpty())
                continue;
            QStringList arguments;
            if (player.option)
                arguments << QLatin1String(player.option);
            arguments << absolute;
            if (QProcess::startDetached(program, arguments))
                return ActionResult::done();
        }
        return openPath(absolute);
    }

    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override
    {
        return QProcess::startDetached(program, arguments, workingDirectory);
    }

    bool isAutoRun(const QString &appName) override
    {
        bool ok = false;
        const QMap<QString, QString> entry = desktopentry::readEntry(autostartFile(appName), &ok);
        if (!ok || entry.value(QStringLiteral("Exec")).trimmed().isEmpty())
            return false;
        if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
            return false;
        return entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
    }

    bool setAutoRun(const QString &appName, const QString &executable, bool enabled) override
    {
        const QString file = autostartFile(appName);
        if (!enabled)
            return !QFileInfo::exists(file) || QFile::remove(file);
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        const QString text = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=%1\n"
                                            "Exec=%2\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(desktopentry::escapeString(appName), desktopentry::execValue(executable));
        out.write(text.toUtf8());
        return out.commit();
    }

private:
    QString autostartFile(const QString &appName) const
    {
        QString folder = m_autostartFolder;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                + QStringLiteral("/autostart");
        // The name comes from the program itself; a separator would leave
        // the folder.
        QString name = appName;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        return folder + QLatin1Char('/') + name + QStringLiteral(".desktop");
    }

    static ActionResult openWith(const QString &opener, const QString &argument)
    {
        const QString program = QStandardPaths::findExecutable(opener);
        if (program.isEmpty())
            return ActionResult::notAvailable(QStringLiteral("needs %1 (xdg-utils)").arg(opener));
        if (QProcess::startDetached(program, {argument}))
            return ActionResult::done();
        return ActionResult::failed(QStringLiteral("cannot start %1").arg(program));
    }

    QString m_autostartFolder;
};

} // namespace

std::unique_ptr<Shell> createLinuxShell(const QString &autostartFolder)
{
    return std::make_unique<LinuxShell>(autostartFolder);
}

} // namespace platform
