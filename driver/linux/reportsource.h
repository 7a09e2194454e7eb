#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One stream of the receiver's input reports: a /dev/hidrawN node, or any
// descriptor that delivers one report per read (the simulator, a test).
class ReportSource
{
public:
    // Takes ownership of fd.
    ReportSource(int fd, std::string name);
    ~ReportSource();
    ReportSource(const ReportSource &) = delete;
    ReportSource &operator=(const ReportSource &) = delete;

    static ReportSource *openPath(const std::string &path, std::string *error);

    int fd() const { return m_fd; }
    const std::string &name() const { return m_name; }
    // One report; 0 at end of stream, -1 on error (errno set; EAGAIN: none).
    long readReport(uint8_t *buffer, size_t capacity);

private:
    int m_fd;
    std::string m_name;
};

// The receiver's nodes as the kernel lists them under sysRoot (normally
// "/sys"): hidraw nodes of vendor 0x2F1C product 0x2030 and the event nodes
// that the kernel's own HID driver made for the same device.
struct ReceiverNodes
{
    std::vector<std::string> hidraw; // "/dev/hidraw3"
    std::vector<std::string> evdev;  // "/dev/input/event7"
};
ReceiverNodes findReceiverNodes(const std::string &sysRoot, uint16_t vendor, uint16_t product);
