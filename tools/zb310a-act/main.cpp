// zb310a-act [--sim] [--config-dir DIR] CODE [PATH]
//
// Carries out one bindable function (Copy is 2, Show desktop 42...) on the
// current X display exactly as a mouse button bound to it would, and says
// what came of it:
//
//   function 2: done
//   function 41: not available on this desktop: needs a screen locker ...
//
// PATH is the file, folder, program or sound of codes 60 to 63. The
// brightness steps (13, 14) keep their level in the program's settings, or
// in DIR with --config-dir. With --sim the simulated services are used and
// the synthesised events are listed instead of sent.
//
// Exit status: 0 done, 1 failed, 2 not available here, 64 bad usage.
#include "app/capture/kdevicesimulator.h"
#include "app/capture/kwinsimulator.h"
#include "app/common/appconstants.h"
#include "app/settings/kconfigcommon.h"
#include "platform/input/input.h"
#include "platform/input/input_sim.h"
#include "platform/services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The settings are the program's own (brightness level).
    QCoreApplication::setApplicationName(AppConst::kAppName);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Carries out one bindable function by its code."));
    parser.addHelpOption();
    const QCommandLineOption sim(QStringLiteral("sim"), QStringLiteral("Simulated services: list the events."));
    const QCommandLineOption configDir(QStringLiteral("config-dir"), QStringLiteral("Settings folder."),
                                       QStringLiteral("DIR"));
    parser.addOption(sim);
    parser.addOption(configDir);
    parser.addPositionalArgument(QStringLiteral("code"), QStringLiteral("Function code (2 = Copy)."));
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("Path of codes 60 to 63."), QStringLiteral("[path]"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    bool ok = false;
    const int code = args.value(0).toInt(&ok);
    if (args.isEmpty() || args.size() > 2 || !ok) {
        std::fprintf(stderr, "usage: zb310a-act [--sim] [--config-dir DIR] CODE [PATH]\n");
        return 64;
    }
    const QString path = args.value(1);

    platform::Services::install(parser.isSet(sim) ? platform::Services::simulatedProfile()
                                                  : platform::Services::linuxProfile());
    std::unique_ptr<KConfigCommon> ownConfig;
    if (parser.isSet(configDir))
        ownConfig = std::make_unique<KConfigCommon>(parser.value(configDir), QLocale::system());
    KConfigCommon *config = ownConfig ? ownConfig.get() : KConfigCommon::instance();
    KWinSimulator win(config, KWinSimulator::Environment());
    KDeviceSimulator executor(config, &win, platform::input(), platform::desktop());

    const platform::ActionResult result = executor.performFunction(code, path);
    if (parser.isSet(sim)) {
        for (const platform::InputEvent &event : platform::simulatedInput().takeEvents())
            std::printf("%s\n", qPrintable(event.toString()));
    }
    switch (result.status) {
    case platform::ActionResult::Done:
        std::printf("function %d: done\n", code);
        return 0;
    case platform::ActionResult::NotAvailable:
        std::printf("function %d: not available on this desktop: %s\n", code, qPrintable(result.detail));
        return 2;
    case platform::ActionResult::Failed:
        break;
    }
    std::printf("function %d: failed: %s\n", code, qPrintable(result.detail));
    return 1;
}
