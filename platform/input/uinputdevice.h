#pragma once

#include "platform/input/uinputencoder.h"

#include <QString>

#include <vector>

namespace platform {

// A uinput virtual device: created from the device node, or (tests) any
// file descriptor that takes struct input_event records.
class UinputDevice
{
public:
    // Name the device announces; the input-device list and observers of
    // the display server see it under this name.
    static const char *const kName;

    UinputDevice() = default;
    ~UinputDevice();
    UinputDevice(const UinputDevice &) = delete;
    UinputDevice &operator=(const UinputDevice &) = delete;

    // Opens the node and creates the device with the keys and axes the
    // encoder uses; error says what failed.
    bool create(const QString &uinputPath, QString *error);
    // Takes an open descriptor that receives the records as they are
    // (no device is created on it).
    void adopt(int fd);
    bool isOpen() const { return m_fd >= 0; }

    // Writes the events as struct input_event records, all or nothing as
    // far as the descriptor allows.
    bool write(const std::vector<DeviceEvent> &events, QString *error);

private:
    int m_fd = -1;
    bool m_created = false;
};

} // namespace platform
