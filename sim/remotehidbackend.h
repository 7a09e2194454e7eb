#pragma once

#include "platform/hid/hid.h"

#include <atomic>
#include <memory>
#include <thread>

namespace sim {

// The HID service of a simulator served by another process
// (`zb310a-sim serve --name NAME`, see simhidwire.h), as a HID backend of
// this one. Every call opens or uses a connection of its own, so calls from
// several threads do not wait for each other; a handle's blocking read() has
// a connection of its own too. When the simulator goes away every call fails.
class RemoteHidBackend : public platform::HidBackend
{
    Q_OBJECT
public:
    explicit RemoteHidBackend(const QString &name);
    ~RemoteHidBackend() override;

    // Whether a simulator answers under the name now.
    bool isReachable() const;

    void enumerate(const Visitor &visit) override;
    platform::HidHandle open(const QString &path, platform::HidAccess access, int *error = nullptr) override;
    bool startMonitor() override;

private:
    QString m_path;
    std::thread m_monitor;
    std::atomic<int> m_monitorFd{-1};
};

} // namespace sim
