#pragma once

#include <QtGlobal>

#include <memory>

namespace sim {
class DeviceSimulator;
class SimControlServer;
}

// The hardware of a demo run: an embedded device simulator with one plugged
// receiver whose mouse sits in slot 0, installed as the HID and input-device
// backends. It can be scripted while the program runs:
//   zb310a-sim --name zb310a-demo click 8
class DemoDevices
{
public:
    static constexpr quint32 kReceiverRfAddress = 0x5A310A01;
    static const char *const kControlName; // "zb310a-demo"

    // Creates the process-wide demo hardware on first call. It is a
    // function-local static made before the application manager, so it is
    // destroyed after every object that may hold a device handle.
    static DemoDevices *install();
    ~DemoDevices();

    sim::DeviceSimulator *simulator() { return m_simulator.get(); }

private:
    DemoDevices();

    std::unique_ptr<sim::DeviceSimulator> m_simulator;
    std::unique_ptr<sim::SimControlServer> m_control;
};
