#pragma once

#include "platform/actionresult.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Opening things and starting programs as the desktop does, and starting
// the program with the session.
class Shell
{
public:
    virtual ~Shell() = default;

    // Opens a file, folder, program or URL the way the desktop opens it
    // when the user double-clicks it: a program runs, a document or folder
    // opens in its application, a URL in its handler. The path travels as
    // one argument and never through a command interpreter. Failed for an
    // empty or missing path (nothing is started).
    virtual ActionResult openPath(const QString &path) = 0;

    // Plays a sound file with the desktop's sound player, else opens it
    // with its application.
    virtual ActionResult playSound(const QString &path) = 0;

    // Starts program with these arguments, detached, in workingDirectory
    // (empty: ours); false when it cannot be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory) = 0;

    // Start with the session: whether an enabled entry for appName exists,
    // and creating it (running executable) or removing it.
    virtual bool isAutoRun(const QString &appName) = 0;
    virtual bool setAutoRun(const QString &appName, const QString &executable, bool enabled) = 0;
};

// The backend in use is platform::shell() (platform/services.h); the
// simulated backend is in shell_sim.h.

// Linux: xdg-open and the sound players found on PATH; autostart entries in
// autostartFolder (empty: the XDG autostart folder, $XDG_CONFIG_HOME/autostart).
std::unique_ptr<Shell> createLinuxShell(const QString &autostartFolder = QString());

} // namespace platform
