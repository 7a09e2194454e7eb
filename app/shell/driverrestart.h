#pragma once

#include <QString>

namespace platform {
class Processes;
}

// The restart the interface asks for (after a language change): starts the
// driver watcher program found beside this program, detached, with this
// program's environment. The watcher then ends this program with SIGTERM, so
// it tears down and saves its settings, and starts it again as it was started.
namespace DriverRestart {

// File name of the watcher program beside the executable.
extern const QString kWatcherProgram;

// False when the watcher is missing from programFolder or cannot be started.
bool startWatcher(platform::Processes &processes, const QString &programFolder);

} // namespace DriverRestart
