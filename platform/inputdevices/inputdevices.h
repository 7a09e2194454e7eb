#pragma once

#include <QString>
#include <QVector>

#include <memory>

namespace platform {

// One input device as the raw-input device list shows it.
//
// `name` carries the Windows hardware-ID tokens so that name rules written for
// Windows raw-input names work unchanged, e.g.
//   "evdev:/dev/input/event7#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412"  (Bluetooth LE)
//   "evdev:/dev/input/event8#{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&00021c2f_PID&8618" (classic Bluetooth)
//   "evdev:/dev/input/event3#VID_2F1C&PID_2030&MI_00"                                          (USB)
//   "sim:bluetooth0#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412"            (simulator)
struct RawInputDevice
{
    enum Type { Mouse, Keyboard, Hid };
    Type type = Hid;
    QString name;
    quint16 bus = 0; // Linux bus type: 0x03 USB, 0x05 Bluetooth
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// The platform's list of input devices (Windows: the raw-input device list).
class InputDevices
{
public:
    virtual ~InputDevices() = default;
    // Fills *out; false when the list cannot be read at all.
    virtual bool list(QVector<RawInputDevice> *out) = 0;
};

// The backend in use is platform::inputDevices() (platform/services.h); the
// simulated backend is in inputdevices_sim.h.

// Linux: evdev nodes under /sys/class/input, typed by their capabilities
// (relative X and Y: mouse; keys of the first block: keyboard).
// sysfsRoot is for tests (a fake sysfs tree).
std::unique_ptr<InputDevices> createLinuxInputDevices(const QString &sysfsRoot = QStringLiteral("/sys"),
                                                      const QString &devRoot = QStringLiteral("/dev/input"));

} // namespace platform
