#include "app/common/appconstants.h"
#include "app/shell/appmanager.h"
#include "app/shell/demodevices.h"
#include "app/common/kappcommon.h"
#include "app/shell/logfilehandler.h"
#include "app/shell/qtsingleapplication.h"
#include "app/shell/quitonsignal.h"
#include "app/shell/startupoptions.h"
#include "platform/services.h"
#include "app/shell/shelllog.h"

#include <QDebug>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Every "-scale" before "-d" is reported on the default output, then "-d"
    // sends all later messages to the hourly log files.
    const StartupOptions options = StartupOptions::parse(arguments);
    for (float scale : options.scales) {
        qCDebug(lcShell) << "scale:" << scale;
        KAppCommon::instance()->setScale(scale);
    }
    if (options.logToFile)
        qInstallMessageHandler(LogFile::messageHandler);

    QtSingleApplication app(AppConst::kAppId, argc, argv);
    if (app.isRunning()) {
        app.sendMessage(AppConst::kAppId, 2000);
        return 0;
    }

    // SIGTERM (end of the desktop session), SIGINT and SIGHUP end the event
    // loop, so the program-wide objects are torn down and the settings saved.
    QuitOnSignal quitOnSignal;

    // The platform services are chosen once, before any object uses one.
    if (options.simulator)
        DemoDevices::install();
    else
        platform::Services::install(platform::Services::linuxProfile());

    AppManager *manager = AppManager::instance();
    QObject::connect(&app, &QtSingleApplication::messageReceived, manager, &AppManager::messageReceived);
    if (!manager->init()) {
        qCDebug(lcShell) << "Error: Application Start Failed!";
        return 0;
    }
    return app.exec();
}
