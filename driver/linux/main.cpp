// vlusbdriverd: the receiver filter for Linux, serving one desktop user.
//
//   vlusbdriverd [--user UID] [--socket PATH] [--hidraw /dev/hidrawN]... [--sys DIR] [--output PATH]
//
// --output writes every report as the system receives it after capture, with
// the input events made of it, one line each, to a file or a FIFO (see
// ReportLogSink): on machines without uinput it shows what the filter leaves.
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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/linux/captureservice.h"
#include "driver/linux/vlusbwire.h"
#include "platform/receiver/receiverprotocol.h"

namespace {

namespace receiver = platform::receiver;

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

// Adds one interface of the receiver to the service: a report source when
// it carries mouse or consumer reports, and a grab of its event nodes when
// everything it reports can be given back. judged (when given) remembers the
// nodes left alone, so that a rescan does not log them again; a node that is
// served is looked at again once its source has gone (unplugged).
void attachNode(CaptureService &service, const ReceiverNode &node,
                std::map<std::string, std::vector<uint8_t>> *judged)
{
    if (service.hasSource(node.hidraw))
        return;
    if (judged) {
        auto it = judged->find(node.hidraw);
        if (it != judged->end() && it->second == node.descriptor)
            return;
    }
    auto leaveAlone = [&](const std::string &why) {
        logLine(node.hidraw + ": " + why);
        if (judged)
            (*judged)[node.hidraw] = node.descriptor;
    };
    if (node.descriptor.empty())
        return leaveAlone("report descriptor unreadable; left alone");
    const ReportLayout layout = ReportLayout::parse(node.descriptor.data(), node.descriptor.size());
    if (!layout.hasFilteredReports())
        return leaveAlone("no mouse or consumer reports; left alone");
    std::string error;
    ReportSource *source = ReportSource::openPath(node.hidraw, &error);
    if (!source)
        return leaveAlone(error.substr(error.find(": ") + 2));
    if (judged)
        judged->erase(node.hidraw);
    source->setLayout(layout);
    service.addSource(std::unique_ptr<ReportSource>(source));
    InputGrabber *grabber = service.grabber();
    if (!grabber)
        return;
    if (!layout.canReemit()) {
        logLine(node.hidraw + ": carries input that cannot be given back; its event nodes are not grabbed");
        return;
    }
    for (const std::string &path : node.evdev) {
        std::string grabError;
        if (!grabber->isGrabbed(path) && !grabber->grab(path, &grabError))
            logLine(grabError);
    }
}

int usage()
{
    std::fprintf(stderr, "usage: vlusbdriverd [--user UID] [--socket PATH] [--hidraw PATH]... [--sys DIR] "
                         "[--output PATH]\n");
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
    std::string outputPath;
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
        } else if (arg == "--output" && hasValue) {
            outputPath = argv[++i];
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

    // Captured buttons can only be kept from the system when the receiver's
    // own event nodes are grabbed, and grabbing is only right when what is
    // left of each report can be given back through uinput.
    std::string error;
    std::unique_ptr<SystemSink> sink(UinputSink::create("/dev/uinput", &error));
    if (sink) {
        service.setGrabber(std::make_unique<InputGrabber>());
    } else {
        logLine("uinput is not available (" + error + "): the receiver's event nodes are not grabbed, "
                "captured buttons also reach the system");
    }
    if (!outputPath.empty()) {
        // A FIFO whose reader leaves must not end the service.
        ::signal(SIGPIPE, SIG_IGN);
        ReportLogSink *log = ReportLogSink::create(outputPath, served, std::move(sink), &error);
        if (!log) {
            logLine(error);
            return 1;
        }
        sink.reset(log);
        logLine("reports after capture go to " + outputPath);
    }
    if (sink)
        service.setSystemSink(std::move(sink));

    if (hidraw.empty()) {
        const std::vector<ReceiverNode> nodes = findReceiverNodes(sysRoot, receiver::kVendorId, receiver::kProductId);
        if (nodes.empty())
            logLine("no receiver found (vendor 2F1C, product 2030): waiting for one");
        std::map<std::string, std::vector<uint8_t>> judged;
        for (const ReceiverNode &node : nodes)
            attachNode(service, node, &judged);
        // A receiver plugged in later (or again) is taken up at the next
        // look; 2 s is about the time the desktop takes to set it up.
        service.setRescan([&service, sysRoot, judged]() mutable {
            for (const ReceiverNode &node : findReceiverNodes(sysRoot, receiver::kVendorId, receiver::kProductId))
                attachNode(service, node, &judged);
        }, 2000);
    } else {
        for (const std::string &path : hidraw)
            attachNode(service, describeHidrawNode(sysRoot, path), nullptr);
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
