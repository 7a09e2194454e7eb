#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/linux/reportlayout.h"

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
    // What the reports are (from the interface's report descriptor); without
    // one the kind follows from the length.
    void setLayout(const ReportLayout &layout) { m_layout = layout; }
    const ReportLayout &layout() const { return m_layout; }
    // One report; 0 at end of stream, -1 on error (errno set; EAGAIN: none).
    long readReport(uint8_t *buffer, size_t capacity);

private:
    int m_fd;
    std::string m_name;
    ReportLayout m_layout;
};

// One interface of the receiver as the kernel lists it under sysRoot
// (normally "/sys"): its hidraw node, its report descriptor, and the event
// nodes that the kernel's own HID driver made for it.
struct ReceiverNode
{
    std::string hidraw;             // "/dev/hidraw3"
    std::vector<uint8_t> descriptor; // empty when unreadable
    std::vector<std::string> evdev; // "/dev/input/event7"
};
// The node of /dev/hidrawN (descriptor and event nodes from sysRoot).
ReceiverNode describeHidrawNode(const std::string &sysRoot, const std::string &devicePath);
std::vector<ReceiverNode> findReceiverNodes(const std::string &sysRoot, uint16_t vendor, uint16_t product);
