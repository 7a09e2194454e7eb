#pragma once

#include <memory>

namespace platform {

class Clipboard;
class Desktop;
class DriverLink;
class HidBackend;
class Input;
class InputDevices;
class Processes;
class Secrets;
class Shell;
class SimClipboard;
class SimDesktop;
class SimDriverLink;
class SimHidBackend;
class SimInput;
class SimInputDevices;
class SimProcesses;
class SimShell;
class SimWindows;
class Windows;

// The operating-system services of one program: one backend per service.
//
// main() chooses them once, before any object uses a service, and they stay
// until the process ends:
//
//     platform::Services::install(platform::Services::linuxProfile());
//
// or the simulated profile (tests, the demo mode), where a program may take
// some services from the other profile before installing:
//
//     platform::Services services = platform::Services::simulatedProfile();
//     services.secrets = platform::createLinuxSecrets();
//     platform::Services::install(std::move(services));
//
// A second install() is fatal: objects hold the backends by reference for
// the whole run, so a backend is never replaced. Using a service before
// install() is fatal too. Tests that need another device state change the
// model behind a simulated backend (simulatedHid().setModel(...)), never the
// backend. See platform/README.md.
struct Services
{
    std::unique_ptr<HidBackend> hid;
    std::unique_ptr<InputDevices> inputDevices;
    std::unique_ptr<DriverLink> driverLink;
    std::unique_ptr<Secrets> secrets;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Input> input;
    std::unique_ptr<Windows> windows;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<Shell> shell;

    Services();
    Services(Services &&) noexcept;
    Services &operator=(Services &&) noexcept;
    ~Services();

    // The real services of a Linux desktop.
    static Services linuxProfile();
    // Every service simulated; no hardware is present until a model is
    // attached to the simulated hid and input-device backends.
    static Services simulatedProfile();

    // Makes these the backends of this process. Every member must be set.
    static void install(Services services);
    static bool installed();
};

// The backends in use (fatal before Services::install()).
HidBackend &hid();
InputDevices &inputDevices();
DriverLink &driverLink();
Secrets &secrets();
Clipboard &clipboard();
Processes &processes();
Input &input();
Windows &windows();
Desktop &desktop();
Shell &shell();

// The simulated backends in use, for the code that plays the hardware behind
// them (the demo mode, tests). Fatal when the program installed another one.
SimHidBackend &simulatedHid();
SimInputDevices &simulatedInputDevices();
SimDriverLink &simulatedDriverLink();
SimClipboard &simulatedClipboard();
SimProcesses &simulatedProcesses();
SimInput &simulatedInput();
SimWindows &simulatedWindows();
SimDesktop &simulatedDesktop();
SimShell &simulatedShell();

} // namespace platform
