#pragma once

#include "platform/actionresult.h"

#include <QMap>
#include <QObject>

class KConfigCommon;
class KWinSimulator;

namespace platform {
class Desktop;
class Input;
}

// The action executor: runs the function bound to a captured button.
//
// A captured value (see KHookBase) maps to a key type, the settings store
// gives the function code bound to it, and the function is carried out as
// synthesised input or through the window, desktop and shell services.
// Where the desktop lacks what a function needs, one line says so and
// nothing else happens. One per process (instance()); creating it creates
// the window functions too.
class KDeviceSimulator : public QObject
{
    Q_OBJECT

public:
    static KDeviceSimulator *instance();
    KDeviceSimulator(KConfigCommon *config, KWinSimulator *win, platform::Input &input,
                     platform::Desktop &desktop, QObject *parent = nullptr);

    // The key type a captured value stands for; "LeftKey" (1) for every
    // value not listed (the left button, combinations, releases).
    static int keyTypeOf(ulong captured);

    // Carries out function code with the path of the functions that open
    // or play something (60 to 63). The outcome is also logged.
    platform::ActionResult performFunction(int code, const QString &path = QString());

    QMap<int, int> bindings() const { return m_bindings; }

public slots:
    void onKeyDown(ulong key);
    void onConfigChange(int keyType, int value);

private:
    platform::ActionResult keys(std::initializer_list<quint16> chord);
    platform::ActionResult clicks(quint32 flags, int count, qint32 data = 0);
    // A function that the desktop offers through its own mechanism, or
    // else through the key sequence it answers on the system these
    // bindings come from.
    platform::ActionResult viaDesktopOrKeys(int code, const platform::ActionResult &viaDesktop,
                                            std::initializer_list<quint16> chord);
    void report(int code, const platform::ActionResult &result);

    KConfigCommon *m_config;
    KWinSimulator *m_win;
    platform::Input &m_input;
    platform::Desktop &m_desktop;
    QMap<int, int> m_bindings; // key type -> function code
};
