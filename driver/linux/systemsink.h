#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/linux/reporttranslator.h"

// Where a report goes after the filter: what the rest of the system sees.
class SystemSink
{
public:
    virtual ~SystemSink() = default;
    virtual void deliver(ReportKind kind, const uint8_t *report, size_t length) = 0;
};

// Re-emits filtered reports as input events of a virtual device made through
// /dev/uinput, standing in for the receiver's grabbed event nodes.
class UinputSink : public SystemSink
{
public:
    ~UinputSink() override;
    // nullptr (and the reason in *error) when uinput cannot be used.
    static UinputSink *create(const std::string &uinputPath, std::string *error);
    void deliver(ReportKind kind, const uint8_t *report, size_t length) override;

private:
    explicit UinputSink(int fd) : m_fd(fd) {}
    int m_fd;
    ReportTranslator m_translator;
};

// Takes the receiver's own event nodes away from the rest of the system
// (EVIOCGRAB) and drains them; released on destruction.
class InputGrabber
{
public:
    ~InputGrabber();
    bool grab(const std::string &path, std::string *error);
    bool isGrabbed(const std::string &path) const;
    // Descriptors to poll; their events are read and dropped.
    std::vector<int> fds() const;
    // Reads what is waiting; false when the node is gone (then released).
    bool drain(int fd);

private:
    struct Node
    {
        int fd;
        std::string path;
    };
    // A receiver exposes a handful of event nodes per interface; 32 covers
    // two receivers with room to spare.
    static constexpr size_t kMaxNodes = 32;
    std::vector<Node> m_nodes;
};
