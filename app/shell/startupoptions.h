#pragma once

#include <QStringList>

// What the command line asks for. Arguments are examined in order (the
// program path too): exactly "-d" installs the log file handler and ends the
// examination; any argument containing "-scale" sets the scale factor from its
// text after the sixth character (0 when that is no number); "-simulator"
// asks for the simulated device backends.
struct StartupOptions
{
    bool logToFile = false;
    QList<float> scales; // every "-scale" before "-d", in order
    // "-simulator" before "-d": play the hardware with the device simulator.
    bool simulator = false;

    static StartupOptions parse(const QStringList &arguments);
};
