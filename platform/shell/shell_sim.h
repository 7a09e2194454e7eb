#pragma once

#include "platform/shell/shell.h"

#include <QMap>
#include <QMutex>

namespace platform {

// A simulated shell: records what would be opened, played and started,
// keeps start-with-the-session entries in memory, and answers with the
// results the test scripts.
class SimShell final : public Shell
{
public:
    struct Started
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };

    SimShell();

    // Calls in order: "open <path>", "play <path>", "start <program>".
    QStringList takeCalls();
    QVector<Started> takeStarted();
    // The result of the next openPath/playSound calls (done by default;
    // an empty path always fails, as on the desktop).
    void setOpenResult(const ActionResult &result);
    void setStartResult(bool started);
    // The executable recorded for appName, empty when none.
    QString autoRunExecutable(const QString &appName);

    ActionResult openPath(const QString &path) override;
    ActionResult playSound(const QString &path) override;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override;
    bool isAutoRun(const QString &appName) override;
    bool setAutoRun(const QString &appName, const QString &executable, bool enabled) override;

private:
    QMutex m_lock;
    QStringList m_calls;
    QVector<Started> m_started;
    ActionResult m_openResult = ActionResult::done();
    bool m_startResult = true;
    QMap<QString, QString> m_autoRun;
};

} // namespace platform
