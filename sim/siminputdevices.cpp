#include "sim/siminputdevices.h"

#include "sim/devicesimulator.h"

namespace sim {

bool SimInputDevices::list(QVector<platform::RawInputDevice> *out)
{
    using platform::RawInputDevice;
    for (int r = 0; r < m_sim->receiverCount(); ++r) {
        if (!m_sim->isPlugged(r))
            continue;
        const QStringList paths = m_sim->receiverPaths(r);
        RawInputDevice mouse;
        mouse.type = RawInputDevice::Mouse;
        mouse.name = paths.value(DeviceSimulator::MouseCollection);
        mouse.bus = 0x03;
        mouse.vendorId = DeviceSimulator::kVendorId;
        mouse.productId = DeviceSimulator::kProductId;
        out->append(mouse);
        RawInputDevice keys = mouse;
        keys.type = RawInputDevice::Hid;
        keys.name = paths.value(DeviceSimulator::ConsumerCollection);
        out->append(keys);
    }
    for (const DeviceSimulator::BluetoothInfo &b : m_sim->bluetoothDevices()) {
        if (!b.present)
            continue;
        RawInputDevice d;
        d.name = b.path;
        d.bus = 0x05;
        d.vendorId = b.vendorId;
        d.productId = b.productId;
        if (b.kind != DeviceSimulator::BluetoothKind::Keyboard) {
            d.type = RawInputDevice::Mouse;
            out->append(d);
        }
        if (b.kind != DeviceSimulator::BluetoothKind::Mouse) {
            d.type = RawInputDevice::Keyboard;
            out->append(d);
        }
    }
    return true;
}

void installSimulatedInputDevices(DeviceSimulator *simulator)
{
    platform::setInputDevices(std::make_unique<SimInputDevices>(simulator));
}

} // namespace sim
