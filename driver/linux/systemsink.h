#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Shows what the system receives after capture, for machines without uinput
// (and next to it where there is one): every report as it leaves the filter,
// with the input events the system makes of it, one text line each, e.g.
//   mouse 02 05 00 fe ff 01 00: BTN_RIGHT 1, REL_X 5, REL_Y -2, REL_WHEEL 1
//   mouse 00 00 00 00 00 00 00: -            (a captured press: nothing left)
//   consumer 03 e9 00: KEY_VOLUMEUP 1
// to a file (appended; created 0600 for the served user) or a FIFO (lines
// are written while a reader is there; a FIFO that is full drops lines rather
// than stalling the capture). Then hands the report on to `next`, if any.
class ReportLogSink : public SystemSink
{
public:
    ~ReportLogSink() override;
    // nullptr (and the reason in *error) when path is neither a FIFO nor a
    // regular file that can be written (symbolic links are not followed).
    static ReportLogSink *create(const std::string &path, unsigned owner, std::unique_ptr<SystemSink> next,
                                 std::string *error);
    void deliver(ReportKind kind, const uint8_t *report, size_t length) override;

    // The line for one report, without the line feed.
    static std::string describe(ReportKind kind, const uint8_t *report, size_t length,
                                const std::vector<ReportTranslator::Event> &events);

private:
    ReportLogSink(std::string path, bool fifo, int fd, std::unique_ptr<SystemSink> next);
    void write(const std::string &line);

    std::string m_path;
    bool m_fifo;
    int m_fd;
    std::unique_ptr<SystemSink> m_next;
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
