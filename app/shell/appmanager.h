#pragma once

#include "app/capture/kmousesensitivity.h"
#include "app/settings/kfunccommon.h"
#include "app/cloud/kupdater.h"
#include "app/device/mcpairmutithread.h"

#include <QObject>

class QTranslator;
class KConfigCommon;
class KDeviceSimulator;
class KDeviceWatcher;
class KMsgManager;
class KWinSimulator;

// Creates and wires the program-wide objects, then loads the font, the
// translation and the function catalogue and starts the interface.
class AppManager : public QObject
{
    Q_OBJECT

public:
    // The single manager, created on first use.
    static AppManager *instance();

    // Runs once after construction; never fails the start.
    bool init();

    KFuncCommon *funcCommon() { return &m_funcCommon; }
    KUpdater *updater() { return &m_updater; }
    MCPairMutiThread *pairing() { return &m_pair; }
    KMouseSensitivity *mouseSensitivity() { return &m_mouseSensitivity; }
    KDeviceSimulator *deviceSimulator() { return m_deviceSimulator; }
    KWinSimulator *winSimulator() { return m_winSimulator; }

public slots:
    // A second start of the program handed over its identifier.
    void messageReceived(QString message);

signals:
    // Asks the user interface to show (true) its window.
    void sigSetWindowStatus(bool status);

private:
    AppManager();

    void loadFont();
    void loadLanguage();
    void registerInterface();

    QTranslator *m_translator = nullptr;
    KUpdater m_updater;
    MCPairMutiThread m_pair;
    KFuncCommon m_funcCommon;
    KMouseSensitivity m_mouseSensitivity;
    KDeviceWatcher *m_deviceWatcher = nullptr;
    KConfigCommon *m_config = nullptr;
    KDeviceSimulator *m_deviceSimulator = nullptr;
    KWinSimulator *m_winSimulator = nullptr;
    KMsgManager *m_msgManager = nullptr;
};
