#include "sim/simhidbackend.h"

#include "sim/devicesimulator.h"

namespace sim {

SimHidBackend::SimHidBackend(DeviceSimulator *simulator) : m_sim(simulator) {}

void SimHidBackend::enumerate(const Visitor &visit)
{
    for (const platform::HidCollection &c : m_sim->collections())
        if (!visit(c, platform::HidDescribeFailure::None))
            return;
}

platform::HidHandle SimHidBackend::open(const QString &path, platform::HidAccess access, int *error)
{
    return m_sim->open(path, access, error);
}

bool SimHidBackend::startMonitor()
{
    if (!m_monitoring) {
        m_monitoring = true;
        connect(m_sim, &DeviceSimulator::hidChanged, this, &HidBackend::deviceChanged);
    }
    return true;
}

void installSimulatedHid(DeviceSimulator *simulator)
{
    platform::setHid(std::make_unique<SimHidBackend>(simulator));
}

} // namespace sim
