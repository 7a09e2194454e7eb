#pragma once

#include "app/capture/kmousesensitivity.h"
#include "app/settings/kfunccommon.h"
#include "app/cloud/kupdater.h"
#include "app/device/mcpairmutithread.h"
#include "app/shell/uimanager.h"

#include <QObject>

class QTranslator;
class FSwitchFunction;
class KConfigCommon;
class KDeviceHook;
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

    // Runs once after construction; never fails the start. The same as
    // prepare() followed by start().
    bool init();
    // Font, translation, function catalogue, and everything the pages will
    // find by name (context properties and types); nothing is shown yet.
    bool prepare();
    // Loads the pages, then starts button capture and switching.
    bool start();

    KFuncCommon *funcCommon() { return &m_funcCommon; }
    UIManager *uiManager() { return &m_ui; }
    KUpdater *updater() { return &m_updater; }
    MCPairMutiThread *pairing() { return &m_pair; }
    KMouseSensitivity *mouseSensitivity() { return &m_mouseSensitivity; }
    KDeviceHook *deviceHook() { return m_deviceHook; }
    KDeviceSimulator *deviceSimulator() { return m_deviceSimulator; }
    KWinSimulator *winSimulator() { return m_winSimulator; }
    FSwitchFunction *switchFunction() { return m_switching; }

public slots:
    // A second start of the program handed over its identifier.
    void messageReceived(QString message);

private:
    AppManager();

    void loadFont();
    void loadLanguage();
    // Registers the account request types and publishes the program-wide
    // objects; the interface's own objects are published by initUI().
    void registerInterface();
    // The objects the pages reach by name, in the order they are published.
    QVector<UIManager::ContextObject> contextObjects();

    UIManager m_ui;
    QTranslator *m_translator = nullptr;
    KUpdater m_updater;
    MCPairMutiThread m_pair;
    KFuncCommon m_funcCommon;
    KMouseSensitivity m_mouseSensitivity;
    KDeviceWatcher *m_deviceWatcher = nullptr;
    KConfigCommon *m_config = nullptr;
    KDeviceHook *m_deviceHook = nullptr;
    KDeviceSimulator *m_deviceSimulator = nullptr;
    KWinSimulator *m_winSimulator = nullptr;
    KMsgManager *m_msgManager = nullptr;
    FSwitchFunction *m_switching = nullptr;
};
