#include "app/capture/kdevicesimulator.h"

#include "app/capture/kwinsimulator.h"
#include "app/settings/kconfigcommon.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/services.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QThread>

#include "app/capture/capturelog.h"

using platform::ActionResult;
using platform::InputEvent;
namespace vk = platform::vk;
namespace MouseFlag = platform::MouseFlag;

KDeviceSimulator *KDeviceSimulator::instance()
{
    static KDeviceSimulator simulator(KConfigCommon::instance(), KWinSimulator::instance(), platform::input(),
                                      platform::desktop());
    return &simulator;
}

KDeviceSimulator::KDeviceSimulator(KConfigCommon *config, KWinSimulator *win, platform::Input &input,
                                   platform::Desktop &desktop, QObject *parent)
    : QObject(parent), m_config(config), m_win(win), m_input(input), m_desktop(desktop)
{
    m_bindings = m_config->getAllKeyValue();
}

int KDeviceSimulator::keyTypeOf(ulong captured)
{
    switch (captured) {
    case 2: return 2;
    case 4: return 3;
    case 8: return 9;
    case 16: return 8;
    case 0x101: return 4;
    case 0x1FF: return 5;
    case 0x201: return 6;
    case 0x2FF: return 7;
    case 0x400000CD: return 21;
    case 0x400000B5: return 24;
    case 0x400000B6: return 23;
    case 0x400000B7: return 22;
    case 0x400000E2: return 27;
    case 0x400000E9: return 26;
    case 0x400000EA: return 25;
    case 0x40000183: return 20;
    case 0x4000018A: return 19;
    case 0x40000223: return 18;
    case 0x40000224: return 16;
    case 0x40000225: return 17;
    default: return 1;
    }
}

void KDeviceSimulator::onConfigChange(int keyType, int value)
{
    qDebug() << "[Info] KDeviceSimulator config change:" << keyType << value;
    m_bindings = m_config->getAllKeyValue();
}

void KDeviceSimulator::onKeyDown(ulong key)
{
    const int keyType = keyTypeOf(key);
    const int code = m_bindings.value(keyType, 0);
    qDebug() << "[INFO] simulator" << code << QThread::currentThreadId();
    const QString path = m_config->getPathByKeyType(keyType, code - 59);
    performFunction(code, path);
}

ActionResult KDeviceSimulator::keys(std::initializer_list<quint16> chord)
{
    QVector<InputEvent> events;
    for (quint16 key : chord)
        events << InputEvent::key(key, false);
    for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
        events << InputEvent::key(*it, true);
    return m_input.send(events);
}

ActionResult KDeviceSimulator::clicks(quint32 flags, int count, qint32 data)
{
    QVector<InputEvent> events;
    for (int i = 0; i < count; ++i)
        events << InputEvent::mouse(flags, data);
    return m_input.send(events);
}

ActionResult KDeviceSimulator::viaDesktopOrKeys(int code, const ActionResult &viaDesktop,
                                                std::initializer_list<quint16> chord)
{
    if (viaDesktop.status != ActionResult::NotAvailable)
        return viaDesktop;
    qCDebug(lcCapture).noquote() << "function" << code << "sends its keys:" << viaDesktop.detail;
    return keys(chord);
}

void KDeviceSimulator::report(int code, const ActionResult &result)
{
    if (result.status == ActionResult::NotAvailable)
        qDebug().noquote() << QStringLiteral("[Info] function %1 is not available on this desktop: %2")
                                  .arg(code)
                                  .arg(result.detail);
    else if (result.status == ActionResult::Failed)
        qCDebug(lcCapture).noquote() << QStringLiteral("function %1 failed: %2").arg(code).arg(result.detail);
}

ActionResult KDeviceSimulator::performFunction(int code, const QString &path)
{
    ActionResult result = ActionResult::done();
    switch (code) {
    case 0:
        break;
    case 1: result = keys({vk::LControl, 'X'}); break;
    case 2: result = keys({vk::LControl, 'C'}); break;
    case 3: result = keys({vk::LControl, 'V'}); break;
    case 4: result = keys({vk::LControl, 'F'}); break;
    case 5: result = keys({vk::LControl, 'A'}); break;
    case 6: result = keys({vk::LControl, 'N'}); break;
    case 7: result = keys({vk::LControl, 'P'}); break;
    case 8: result = keys({vk::LControl, 'S'}); break;
    case 10: result = keys({vk::MediaPlayPause}); break;
    case 11: result = keys({vk::VolumeUp}); break;
    case 12: result = keys({vk::VolumeDown}); break;
    case 13: result = m_win->brightnessUp(); break;
    case 14: result = m_win->brightnessDown(); break;
    case 15: result = keys({vk::VolumeMute}); break;
    case 16: result = keys({vk::MediaStop}); break;
    case 21: result = clicks(MouseFlag::LeftDown | MouseFlag::LeftUp, 1); break;
    case 22: result = clicks(MouseFlag::LeftDown | MouseFlag::LeftUp, 2); break;
    case 23: result = clicks(MouseFlag::LeftDown | MouseFlag::LeftUp, 3); break;
    case 24: result = clicks(MouseFlag::RightDown | MouseFlag::RightUp, 1); break;
    case 25: result = clicks(MouseFlag::RightDown | MouseFlag::RightUp, 2); break;
    case 26: result = keys({vk::Apps}); break;
    case 27: result = clicks(MouseFlag::MiddleDown | MouseFlag::MiddleUp, 1); break;
    case 28: result = clicks(MouseFlag::XDown | MouseFlag::XUp, 1, platform::kXButton2); break;
    case 29: result = clicks(MouseFlag::XDown | MouseFlag::XUp, 1, platform::kXButton1); break;
    case 30: result = clicks(MouseFlag::Wheel, 1, platform::kWheelDelta); break;
    case 31: result = clicks(MouseFlag::Wheel, 1, -platform::kWheelDelta); break;
    case 32: result = m_win->scrollHorizontally(1); break;
    case 33: result = m_win->scrollHorizontally(2); break;
    case 40: result = keys({vk::LMenu, vk::F4}); break;
    case 41: result = m_desktop.lockSession(); break;
    case 42: result = viaDesktopOrKeys(code, m_win->showDesktop(), {vk::LWin, 'D'}); break;
    case 43: result = viaDesktopOrKeys(code, m_desktop.showLauncher(), {vk::LWin}); break;
    case 44: result = viaDesktopOrKeys(code, m_desktop.showRunDialog(), {vk::LWin, 'R'}); break;
    case 45: result = m_win->zoom(); break;
    case 46: result = keys({vk::LControl, vk::OemPlus}); break;
    case 47: result = keys({vk::LControl, vk::OemMinus}); break;
    case 48: result = m_win->showWindow(3); break;
    case 49: result = m_win->showWindow(6); break;
    case 50: result = keys({vk::LControl, vk::LShift, vk::Tab}); break;
    case 51: result = keys({vk::LControl, vk::Tab}); break;
    case 52: result = keys({vk::Menu, vk::Tab}); break;
    case 53: result = viaDesktopOrKeys(code, m_desktop.toggleNotifications(), {vk::LWin, 'A'}); break;
    case 60: result = m_win->playSound(path); break;
    case 61:
    case 62:
    case 63: result = m_win->openPath(path); break;
    default:
        qDebug() << "[Error] not found function:" << code;
        return ActionResult::failed(QStringLiteral("no such function"));
    }
    report(code, result);
    return result;
}
