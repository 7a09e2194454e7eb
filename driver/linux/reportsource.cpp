#include "driver/linux/reportsource.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

ReportSource::ReportSource(int fd, std::string name)
    : m_fd(fd), m_name(std::move(name))
{
}

ReportSource::~ReportSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReportSource *ReportSource::openPath(const std::string &path, std::string *error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return new ReportSource(fd, path);
}

long ReportSource::readReport(uint8_t *buffer, size_t capacity)
{
    ssize_t n;
    do {
        n = ::read(m_fd, buffer, capacity);
    } while (n < 0 && errno == EINTR);
    return long(n);
}

namespace {

std::vector<std::string> listDir(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *d = ::opendir(path.c_str())) {
        while (dirent *e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// HID_ID=0003:00002F1C:00002030 (bus, vendor, product) in the device's uevent.
bool matchesHidId(const std::string &ueventPath, uint16_t vendor, uint16_t product)
{
    std::ifstream in(ueventPath);
    std::string line;
    while (std::getline(in, line)) {
        unsigned bus = 0, v = 0, p = 0;
        if (std::sscanf(line.c_str(), "HID_ID=%x:%x:%x", &bus, &v, &p) == 3)
            return v == vendor && p == product;
    }
    return false;
}

} // namespace

ReceiverNode describeHidrawNode(const std::string &sysRoot, const std::string &devicePath)
{
    const size_t slash = devicePath.rfind('/');
    const std::string name = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
    const std::string device = sysRoot + "/class/hidraw/" + name + "/device";
    ReceiverNode node;
    node.hidraw = devicePath;
    std::ifstream rd(device + "/report_descriptor", std::ios::binary);
    node.descriptor.assign(std::istreambuf_iterator<char>(rd), std::istreambuf_iterator<char>());
    for (const std::string &input : listDir(device + "/input")) {
        for (const std::string &ev : listDir(device + "/input/" + input)) {
            if (ev.compare(0, 5, "event") == 0)
                node.evdev.push_back("/dev/input/" + ev);
        }
    }
    return node;
}

std::vector<ReceiverNode> findReceiverNodes(const std::string &sysRoot, uint16_t vendor, uint16_t product)
{
    std::vector<ReceiverNode> nodes;
    const std::string classDir = sysRoot + "/class/hidraw";
    for (const std::string &name : listDir(classDir)) {
        if (name.compare(0, 6, "hidraw") != 0)
            continue;
        const std::string device = classDir + "/" + name + "/device";
        if (!matchesHidId(device + "/uevent", vendor, product))
            continue;
        nodes.push_back(describeHidrawNode(sysRoot, "/dev/" + name));
    }
    return nodes;
}
