#include "app/shell/demodevices.h"

#include "platform/secrets/secrets.h"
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
    services.secrets = platform::createLinuxSecrets();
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
