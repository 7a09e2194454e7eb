#include "app/shell/demodevices.h"

#include "platform/clipboard/clipboard.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/processes/processes.h"
#include "platform/secrets/secrets.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"
#include "platform/services.h"
#include "sim/devicesimulator.h"
#include "sim/simscript.h"
#include "app/shell/shelllog.h"

#include <QDebug>

const char *const DemoDevices::kControlName = "zb310a-demo";

DemoDevices *DemoDevices::install()
{
    static DemoDevices devices;
    return &devices;
}

DemoDevices::DemoDevices()
{
    platform::Services services = platform::Services::simulatedProfile();
    // Only the hardware is played: secrets, the restart, the clipboard and
    // the desktop the bound functions act on are the real ones.
    services.secrets = platform::createLinuxSecrets();
    services.processes = platform::createLinuxProcesses();
    services.clipboard = platform::createLinuxClipboard();
    services.input = platform::createLinuxInput();
    services.windows = platform::createLinuxWindows();
    services.desktop = platform::createLinuxDesktop();
    services.shell = platform::createLinuxShell();
    platform::Services::install(std::move(services));

    m_simulator = std::make_unique<sim::DeviceSimulator>();
    m_simulator->addReceiver(kReceiverRfAddress);
    m_simulator->setSlot(0, kReceiverRfAddress);
    m_simulator->switchToSlot(0);
    m_simulator->attachToPlatform();

    m_control = std::make_unique<sim::SimControlServer>(m_simulator.get());
    if (m_control->listen(QString::fromLatin1(kControlName)))
        qCInfo(lcShell).noquote() << "[Info] device simulator in use; script it with: zb310a-sim --name" << kControlName
                                  << "COMMAND";
    else
        qCInfo(lcShell) << "[Info] device simulator in use";
}

DemoDevices::~DemoDevices() = default;
