#include "app/shell/startupoptions.h"

StartupOptions StartupOptions::parse(const QStringList &arguments)
{
    StartupOptions options;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-d")) {
            options.logToFile = true;
            break;
        }
        if (argument == QLatin1String("-simulator"))
            options.simulator = true;
        else if (argument.contains(QLatin1String("-scale")))
            options.scales.append(argument.mid(6).toFloat()); // 0 when not a number
    }
    return options;
}
