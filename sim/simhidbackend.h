#pragma once

#include "platform/hid/hid.h"

#include <memory>

namespace sim {

class DeviceSimulator;

// The simulated HID backend: the collections, reports and hot-plug events of
// a DeviceSimulator, which must outlive the backend and every handle it opened.
class SimHidBackend : public platform::HidBackend
{
    Q_OBJECT
public:
    explicit SimHidBackend(DeviceSimulator *simulator);

    void enumerate(const Visitor &visit) override;
    platform::HidHandle open(const QString &path, platform::HidAccess access, int *error = nullptr) override;
    bool startMonitor() override;

private:
    DeviceSimulator *m_sim;
    bool m_monitoring = false;
};

// Makes the simulator the HID service of this process (platform::hid()).
void installSimulatedHid(DeviceSimulator *simulator);

} // namespace sim
