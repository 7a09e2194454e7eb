#pragma once

#include <QtGlobal>

#include <memory>

namespace sim {
class DeviceSimulator;
class SimControlServer;
}

// The hardware of a demo run: an embedded device simulator with one plugged
// receiver whose mouse sits in slot 0. It can be scripted while the program
// runs:
//   zb310a-sim --name zb310a-demo click 8
class DemoDevices
{
public:
    static constexpr quint32 kReceiverRfAddress = 0x5A310A01;
    static const char *const kControlName; // "zb310a-demo"

    // Installs the platform services of a demo run, once, in place of the
    // Linux profile: the simulated profile with the simulator behind its hid
    // and input-device backends and under its driver link (so receiver
    // capture works as with the filter driver), and the user's real secrets
    // (an account signed in on real hardware stays signed in). The first call
    // creates the process-wide demo hardware as a function-local static, made
    // before the application manager, so it is destroyed after every object
    // that may hold a device handle.
    static DemoDevices *install();
    ~DemoDevices();

    sim::DeviceSimulator *simulator() { return m_simulator.get(); }

private:
    DemoDevices();

    std::unique_ptr<sim::DeviceSimulator> m_simulator;
    std::unique_ptr<sim::SimControlServer> m_control;
};
