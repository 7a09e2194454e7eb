#pragma once

#include "platform/inputdevices/inputdevices.h"

namespace sim {

class DeviceSimulator;

// The simulated input-device list: the mouse interface of every plugged
// receiver, and the present Bluetooth devices (a mouse that also has keys
// shows up twice, as a mouse and as a keyboard). The simulator must outlive it.
class SimInputDevices : public platform::InputDevices
{
public:
    explicit SimInputDevices(DeviceSimulator *simulator) : m_sim(simulator) {}
    bool list(QVector<platform::RawInputDevice> *out) override;

private:
    DeviceSimulator *m_sim;
};

// Makes the simulator the input-device list of this process.
void installSimulatedInputDevices(DeviceSimulator *simulator);

} // namespace sim
