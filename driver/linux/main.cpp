// vlusbdriverd: the receiver filter for Linux, serving one desktop user.
//
//   vlusbdriverd [--user UID] [--socket PATH] [--hidraw /dev/hidrawN]... [--sys DIR]
//
// Without --hidraw it serves the hidraw nodes of the receiver (vendor
// 0x2F1C, product 0x2030) that carry mouse or consumer reports. Without
// --user it serves the user that started it (SUDO_UID when started through
// sudo). The socket defaults to
// /run/vlusbdriver/vlusbdriver-<uid>.sock.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "captureservice.h"
#include "vlusbwire.h"

namespace {

CaptureService *g_service = nullptr;

void onSignal(int)
{
    if (g_service)
        g_service->stop();
}

void logLine(const std::string &line)
{
    std::fprintf(stderr, "vlusbdriverd: %s\n", line.c_str());
}

int usage()
{
    std::fprintf(stderr, "usage: vlusbdriverd [--user UID] [--socket PATH] [--hidraw PATH]... [--sys DIR]\n");
    return 2;
}

bool parseUid(const char *text, uid_t *uid)
{
    char *end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno || !end || *end || end == text || v > 0x7fffffffUL)
        return false;
    *uid = uid_t(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    uid_t served = ::getuid();
    if (const char *sudoUid = std::getenv("SUDO_UID"))
        parseUid(sudoUid, &served);
    std::string socketPath;
    std::string sysRoot = "/sys";
    std::vector<std::string> hidraw;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--user" && hasValue) {
            if (!parseUid(argv[++i], &served))
                return usage();
        } else if (arg == "--socket" && hasValue) {
            socketPath = argv[++i];
        } else if (arg == "--hidraw" && hasValue) {
            hidraw.push_back(argv[++i]);
        } else if (arg == "--sys" && hasValue) {
            sysRoot = argv[++i];
        } else {
            return usage();
        }
    }
    if (socketPath.empty()) {
        ::mkdir(VL_WIRE_SOCKET_DIR, 0755);
        socketPath = std::string(VL_WIRE_SOCKET_DIR) + "/vlusbdriver-" + std::to_string(served) + ".sock";
    }

    CaptureService service(served);
    service.setLog(logLine);

    std::vector<ReceiverNode> nodes;
    if (hidraw.empty()) {
        nodes = findReceiverNodes(sysRoot, 0x2F1C, 0x2030);
    } else {
        for (const std::string &path : hidraw)
            nodes.push_back(describeHidrawNode(sysRoot, path));
    }
    if (nodes.empty())
        logLine("no receiver found (vendor 2F1C, product 2030): nothing to filter until restarted");

    // Captured buttons can only be kept from the system when the receiver's
    // own event nodes are grabbed, and grabbing is only right when what is
    // left of each report can be given back through uinput.
    std::string error;
    std::unique_ptr<UinputSink> sink(UinputSink::create("/dev/uinput", &error));
    if (!sink) {
        logLine("uinput is not available (" + error + "): the receiver's event nodes are not grabbed, "
                "captured buttons also reach the system");
    }
    auto grabber = std::make_unique<InputGrabber>();

    for (const ReceiverNode &node : nodes) {
        if (node.descriptor.empty()) {
            logLine(node.hidraw + ": report descriptor unreadable; left alone");
            continue;
        }
        const ReportLayout layout = ReportLayout::parse(node.descriptor.data(), node.descriptor.size());
        if (!layout.hasFilteredReports()) {
            logLine(node.hidraw + ": no mouse or consumer reports; left alone");
            continue;
        }
        std::string openError;
        ReportSource *source = ReportSource::openPath(node.hidraw, &openError);
        if (!source) {
            logLine(openError);
            continue;
        }
        source->setLayout(layout);
        service.addSource(std::unique_ptr<ReportSource>(source));
        if (!sink)
            continue;
        if (!layout.canReemit()) {
            logLine(node.hidraw + ": carries input that cannot be given back; its event nodes are not grabbed");
            continue;
        }
        for (const std::string &path : node.evdev) {
            std::string grabError;
            if (!grabber->grab(path, &grabError))
                logLine(grabError);
        }
    }
    if (sink) {
        service.setGrabber(std::move(grabber));
        service.setSystemSink(std::move(sink));
    }

    if (!service.listen(socketPath, &error)) {
        logLine(error);
        return 1;
    }
    g_service = &service;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    const bool ok = service.run();
    g_service = nullptr;
    logLine("stopped");
    return ok ? 0 : 1;
}
