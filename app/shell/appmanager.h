#pragma once

#include "app/settings/kfunccommon.h"
#include "app/cloud/kupdater.h"
#include "app/device/mcpairmutithread.h"

#include <QObject>

class QTranslator;
class KConfigCommon;
class KDeviceWatcher;
class KMsgManager;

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
    KDeviceWatcher *m_deviceWatcher = nullptr;
    KConfigCommon *m_config = nullptr;
    KMsgManager *m_msgManager = nullptr;
};
