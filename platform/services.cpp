#include "platform/services.h"

#include "platform/clipboard/clipboard_sim.h"
#include "platform/desktop/desktop_sim.h"
#include "platform/driverlink/driverlink_sim.h"
#include "platform/hid/hid_sim.h"
#include "platform/input/input_sim.h"
#include "platform/inputdevices/inputdevices_sim.h"
#include "platform/processes/processes_sim.h"
#include "platform/secrets/secrets_sim.h"
#include "platform/shell/shell_sim.h"
#include "platform/windows/windows_sim.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace platform {

namespace {

// Set once and never freed: references handed out stay valid to the end of
// the process, also for threads that outlive main().
std::atomic<const Services *> g_services{nullptr};

template <class Backend>
Backend &use(std::unique_ptr<Backend> Services::*member, const char *service)
{
    const Services *services = g_services.load(std::memory_order_acquire);
    if (!services)
        qFatal("platform: the %s service was used before main() installed the platform services "
               "(platform::Services::install)", service);
    return *(services->*member);
}

template <class Simulated, class Backend>
Simulated &simulated(Backend &backend, const char *service)
{
    auto *sim = dynamic_cast<Simulated *>(&backend);
    if (!sim)
        qFatal("platform: the %s service of this program is not the simulated one", service);
    return *sim;
}

} // namespace

Services::Services() = default;
Services::Services(Services &&) noexcept = default;
Services &Services::operator=(Services &&) noexcept = default;
Services::~Services() = default;

Services Services::linuxProfile()
{
    Services s;
    s.hid = createLinuxHid();
    s.inputDevices = createLinuxInputDevices();
    s.driverLink = createLinuxDriverLink();
    s.secrets = createLinuxSecrets();
    s.clipboard = createLinuxClipboard();
    s.processes = createLinuxProcesses();
    s.input = createLinuxInput();
    s.windows = createLinuxWindows();
    s.desktop = createLinuxDesktop();
    s.shell = createLinuxShell();
    return s;
}

Services Services::simulatedProfile()
{
    Services s;
    s.hid = std::make_unique<SimHidBackend>();
    s.inputDevices = std::make_unique<SimInputDevices>();
    s.driverLink = std::make_unique<SimDriverLink>();
    s.secrets = std::make_unique<SimSecrets>();
    s.clipboard = std::make_unique<SimClipboard>();
    s.processes = std::make_unique<SimProcesses>();
    s.input = std::make_unique<SimInput>();
    s.windows = std::make_unique<SimWindows>();
    s.desktop = std::make_unique<SimDesktop>();
    s.shell = std::make_unique<SimShell>();
    return s;
}

void Services::install(Services services)
{
    if (!services.hid || !services.inputDevices || !services.driverLink || !services.secrets
        || !services.clipboard || !services.processes || !services.input || !services.windows
        || !services.desktop || !services.shell)
        qFatal("platform: Services::install() needs a backend for every service");
    // Notifications belong to the main thread, whichever thread installs.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        services.hid->moveToThread(app->thread());
        services.clipboard->moveToThread(app->thread());
    }
    auto *installed = new Services(std::move(services));
    const Services *expected = nullptr;
    if (!g_services.compare_exchange_strong(expected, installed, std::memory_order_acq_rel))
        qFatal("platform: the platform services are already installed; a backend is chosen once, "
               "in main(), and never replaced");
}

bool Services::installed()
{
    return g_services.load(std::memory_order_acquire) != nullptr;
}

HidBackend &hid() { return use(&Services::hid, "hid"); }
InputDevices &inputDevices() { return use(&Services::inputDevices, "inputdevices"); }
DriverLink &driverLink() { return use(&Services::driverLink, "driverlink"); }
Secrets &secrets() { return use(&Services::secrets, "secrets"); }
Clipboard &clipboard() { return use(&Services::clipboard, "clipboard"); }
Processes &processes() { return use(&Services::processes, "processes"); }
Input &input() { return use(&Services::input, "input"); }
Windows &windows() { return use(&Services::windows, "windows"); }
Desktop &desktop() { return use(&Services::desktop, "desktop"); }
Shell &shell() { return use(&Services::shell, "shell"); }

SimHidBackend &simulatedHid() { return simulated<SimHidBackend>(hid(), "hid"); }
SimInputDevices &simulatedInputDevices() { return simulated<SimInputDevices>(inputDevices(), "inputdevices"); }
SimDriverLink &simulatedDriverLink() { return simulated<SimDriverLink>(driverLink(), "driverlink"); }
SimClipboard &simulatedClipboard() { return simulated<SimClipboard>(clipboard(), "clipboard"); }
SimProcesses &simulatedProcesses() { return simulated<SimProcesses>(processes(), "processes"); }
SimInput &simulatedInput() { return simulated<SimInput>(input(), "input"); }
SimWindows &simulatedWindows() { return simulated<SimWindows>(windows(), "windows"); }
SimDesktop &simulatedDesktop() { return simulated<SimDesktop>(desktop(), "desktop"); }
SimShell &simulatedShell() { return simulated<SimShell>(shell(), "shell"); }

} // namespace platform
