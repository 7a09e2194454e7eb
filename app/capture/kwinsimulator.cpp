#include "app/capture/kwinsimulator.h"

#include "app/common/appconstants.h"
#include "app/settings/kconfigcommon.h"
#include "platform/input/input.h"
#include "platform/services.h"
#include "platform/shell/shell.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "app/capture/capturelog.h"

using platform::ActionResult;

const char *const KWinSimulator::kWatcherProgram = "VLDeviceDriverWatcher";

KWinSimulator *KWinSimulator::instance()
{
    static KWinSimulator simulator(KConfigCommon::instance(), Environment());
    return &simulator;
}

KWinSimulator::KWinSimulator(KConfigCommon *config, const Environment &environment, QObject *parent)
    : QObject(parent), m_config(config), m_env(environment)
{
    if (!m_env.input)
        m_env.input = &platform::input();
    if (!m_env.windows)
        m_env.windows = &platform::windows();
    if (!m_env.desktop)
        m_env.desktop = &platform::desktop();
    if (!m_env.shell)
        m_env.shell = &platform::shell();
    if (m_env.programFolder.isEmpty())
        m_env.programFolder = QCoreApplication::applicationDirPath();
    if (m_env.executablePath.isEmpty())
        m_env.executablePath = QCoreApplication::applicationFilePath();
}

bool KWinSimulator::isAutoRun()
{
    return m_env.shell->isAutoRun(AppConst::kAppName);
}

bool KWinSimulator::setAutoRun(bool flag)
{
    if (!m_env.shell->setAutoRun(AppConst::kAppName, m_env.executablePath, flag))
        qCWarning(lcCapture) << "cannot" << (flag ? "write" : "remove") << "the autostart entry";
    emit sigAutoRunChanged();
    return true;
}

bool KWinSimulator::restartApplication()
{
    const QString watcher = QDir(m_env.programFolder).filePath(QLatin1String(kWatcherProgram));
    if (!QFileInfo(watcher).isFile())
        return false;
    // The watcher needs no elevation here; whether it starts is its own
    // business, as with the system's elevation prompt.
    if (!m_env.shell->startDetached(watcher, {}, m_env.programFolder))
        qCWarning(lcCapture).noquote() << "cannot start" << watcher;
    return true;
}

platform::GammaRamp KWinSimulator::brightnessRamp(quint16 level)
{
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        const quint16 entry = quint16(qMin(quint32(i) * (quint32(level) + 128), quint32(65535)));
        ramp.red[size_t(i)] = ramp.green[size_t(i)] = ramp.blue[size_t(i)] = entry;
    }
    return ramp;
}

ActionResult KWinSimulator::applyBrightness(quint16 level)
{
    return m_env.desktop->setGammaRamp(brightnessRamp(level));
}

ActionResult KWinSimulator::stepBrightness(int delta)
{
    const int level = m_config->getBrightness();
    if (delta > 0 && level >= kMaxBrightness - 1)
        return ActionResult::done();
    if (delta < 0 && level < kMinBrightness + 1)
        return ActionResult::done();
    const int next = level + delta;
    m_config->setBrightness(next);
    return applyBrightness(quint16(next));
}

ActionResult KWinSimulator::brightnessUp()
{
    return stepBrightness(kBrightnessStep);
}

ActionResult KWinSimulator::brightnessDown()
{
    return stepBrightness(-kBrightnessStep);
}

ActionResult KWinSimulator::scrollHorizontally(int direction)
{
    platform::Windows &windows = *m_env.windows;
    const QPoint cursor = windows.cursorPos();
    const platform::WindowId window = windows.windowFromPoint(cursor);
    // A spreadsheet grid scrolls by its own scroll bar as well.
    if (windows.className(window) == QLatin1String("EXCEL7")) {
        const platform::WindowId child = windows.childWindowFromPoint(window, windows.screenToClient(window, cursor));
        qDebug().noquote() << "KWinSimulator hChildWnd class name:" << windows.className(child);
        m_scrollArea = windows.windowRect(child ? child : window);
        const int left = m_scrollArea.left() - 25;
        const int right = m_scrollArea.left() + m_scrollArea.width() + 25;
        for (platform::WindowId candidate : windows.childWindows(window)) {
            const QString name = windows.className(candidate);
            if (name != QLatin1String("ScrollBar") && name != QLatin1String("NUIScrollbar"))
                continue;
            const QRect r = windows.windowRect(candidate);
            if (r.left() >= left && r.left() + r.width() <= right) {
                m_scrollBar = candidate;
                break;
            }
        }
        if (m_scrollBar) {
            qDebug() << "Send Mouse_event";
            windows.postHorizontalScroll(window,
                                         direction == 1 ? platform::ScrollRequest::LineLeft
                                                        : platform::ScrollRequest::LineRight,
                                         m_scrollBar);
        }
    }
    return m_env.input->send(
        {platform::InputEvent::mouse(platform::MouseFlag::HWheel, direction == 1 ? -platform::kWheelDelta
                                                                                 : platform::kWheelDelta)});
}

ActionResult KWinSimulator::zoom()
{
    return m_env.desktop->toggleMagnifier();
}

ActionResult KWinSimulator::showWindow(int command)
{
    platform::Windows &windows = *m_env.windows;
    const platform::WindowId window = windows.foregroundWindow();
    if (!window)
        return ActionResult::failed(QStringLiteral("no foreground window"));
    const QString title = windows.windowTitle(window);
    if (command == 3) {
        if (title.contains(AppConst::kAppName) || windows.isMaximized(window))
            return ActionResult::done();
        return windows.showWindow(window, platform::ShowCommand::Maximize);
    }
    if (command == 6)
        return windows.showWindow(window, platform::ShowCommand::Minimize);
    return ActionResult::failed(QStringLiteral("unknown show command %1").arg(command));
}

ActionResult KWinSimulator::openPath(const QString &path)
{
    return m_env.shell->openPath(path);
}

ActionResult KWinSimulator::playSound(const QString &path)
{
    return m_env.shell->playSound(path);
}

ActionResult KWinSimulator::showDesktop()
{
    return m_env.windows->toggleShowingDesktop();
}
