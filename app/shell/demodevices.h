#pragma once

#include <QtGlobal>

#include <memory>

namespace sim {
class DeviceSimulator;
class MouseLink;
class SimControlServer;
}

// The hardware of a demo run: an embedded device simulator with one plugged
// receiver whose mouse sits in slot 0. It can be scripted while the program
// runs:
//   zb310a-sim --name zb310a-demo click 8
//
// Several demo runs (on several computers, or network namespaces sharing a
// file system) can share one mouse, each with its own receiver:
//   ZB310A_SIM_RF=0x11111111             this receiver's RF address
//   ZB310A_SIM_SHARE_MOUSE=/tmp/m        serves the mouse under that socket
//   ZB310A_SIM_MOUSE_SLOTS=0x11111111,0x22222222
//                                        the serving side's slots, in this
//                                        order in the device array (default:
//                                        this receiver alone)
//   ZB310A_SIM_JOIN_MOUSE=/tmp/m         uses the mouse served there
// The control socket also takes "app ..." commands that work the
// multi-host feature as the interface would (see appCommand()).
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

    // "app sharing on|off", "app cross-screen on|off", "app swap ROW ROW"
    // (rows of the multi-host page), "app state" (one JSON line: the
    // controller's state, the page's rows and the pointer position), "app
    // arrivals" (the mouse's arrivals so far and the last one's x and y).
    static bool appCommand(const QString &line, QString *reply);

private:
    DemoDevices();
    void setUpMouse();

    std::unique_ptr<sim::DeviceSimulator> m_simulator;
    std::unique_ptr<sim::MouseLink> m_mouseLink;
    std::unique_ptr<sim::SimControlServer> m_control;
};
