#pragma once

#include <QString>

namespace platform {

// Linux bus types (linux/input.h BUS_*), as sysfs and hidraw report them.
inline constexpr quint16 kBusUsb = 0x03;
inline constexpr quint16 kBusBluetooth = 0x05;

// The hardware-ID tokens Windows shows for a device, which the program's
// device matching looks for as substrings. Every backend that names devices
// builds them here, so all of them name a device alike:
//   USB and others       "VID_2F1C&PID_2030", plus "&MI_01" for one interface
//                        of a USB device with several (interfaceNumber >= 0)
//   Bluetooth LE (GATT)  "{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412"
//   Bluetooth classic    "{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&00021c2f_PID&8618"
inline QString hardwareIdTokens(quint16 bus, quint16 vendor, quint16 product, bool lowEnergy, int interfaceNumber,
                                int interfaceCount)
{
    if (bus == kBusBluetooth) {
        const QString form = lowEnergy
                                 ? QStringLiteral("{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02%1_PID&%2")
                                 : QStringLiteral("{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&0002%1_PID&%2");
        return form.arg(vendor, 4, 16, QLatin1Char('0')).arg(product, 4, 16, QLatin1Char('0'));
    }
    QString tokens = QStringLiteral("VID_%1&PID_%2")
                         .arg(vendor, 4, 16, QLatin1Char('0'))
                         .arg(product, 4, 16, QLatin1Char('0'))
                         .toUpper();
    if (bus == kBusUsb && interfaceNumber >= 0 && interfaceCount != 1)
        tokens += QStringLiteral("&MI_%1").arg(interfaceNumber, 2, 16, QLatin1Char('0')).toUpper();
    return tokens;
}

} // namespace platform
