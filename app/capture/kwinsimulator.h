#pragma once

#include "platform/actionresult.h"
#include "platform/desktop/desktop.h"
#include "platform/windows/windows.h"

#include <QObject>
#include <QRect>

class KConfigCommon;

namespace platform {
class Input;
class Shell;
}

// The functions that need more than a key sequence (horizontal scrolling,
// the magnifier, maximise and minimise, opening a path, brightness steps,
// show desktop), and starting with the session and restarting, which the
// user interface calls. One per process (instance()).
class KWinSimulator : public QObject
{
    Q_OBJECT

public:
    // The services and places it works with; empty members take the
    // installed platform services and the running program's own files.
    struct Environment
    {
        platform::Input *input = nullptr;
        platform::Windows *windows = nullptr;
        platform::Desktop *desktop = nullptr;
        platform::Shell *shell = nullptr;
        QString programFolder;  // where the driver watcher is looked for
        QString executablePath; // what starts with the session
    };

    // Name of the driver-watcher program beside the executable.
    static const char *const kWatcherProgram;
    // Brightness levels stay within [kMinBrightness, kMaxBrightness]; each
    // step is kBrightnessStep; kNeutralBrightness is the unchanged ramp.
    static constexpr int kBrightnessStep = 4;
    static constexpr int kMinBrightness = 4;
    static constexpr int kMaxBrightness = 252;
    static constexpr int kNeutralBrightness = 128;

    static KWinSimulator *instance();
    KWinSimulator(KConfigCommon *config, const Environment &environment, QObject *parent = nullptr);

signals:
    void sigAutoRunChanged();

public:
    Q_INVOKABLE bool isAutoRun();
    Q_INVOKABLE bool setAutoRun(bool flag);
    Q_INVOKABLE bool restartApplication();

    // Brightness steps: the level in the settings store moves by one step
    // and is applied to every display (a refused ramp keeps the new level).
    platform::ActionResult brightnessUp();
    platform::ActionResult brightnessDown();
    // Applies level (see brightnessRamp) to the whole screen.
    platform::ActionResult applyBrightness(quint16 level);
    // Entry i of each table: min(i * (level + 128), 65535).
    static platform::GammaRamp brightnessRamp(quint16 level);

    // direction 1 scrolls left, 2 right.
    platform::ActionResult scrollHorizontally(int direction);
    platform::ActionResult zoom();
    // command 3 maximises the foreground window (never this program's own
    // window), 6 minimises it.
    platform::ActionResult showWindow(int command);
    platform::ActionResult openPath(const QString &path);
    platform::ActionResult playSound(const QString &path);
    platform::ActionResult showDesktop();

private:
    platform::ActionResult stepBrightness(int delta);

    KConfigCommon *m_config;
    Environment m_env;
    // Shared by every horizontal scroll: the area of the window under the
    // pointer and the last scroll bar found in it.
    QRect m_scrollArea;
    platform::WindowId m_scrollBar = 0;
};
