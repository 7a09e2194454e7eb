#pragma once

#include "platform/inputdevices/inputdevices.h"

#include <QMutex>

namespace platform {

// The hardware behind the simulated input-device list: the device simulator
// of sim/, or a test's own model. Called from any thread.
class InputDeviceModel
{
public:
    virtual ~InputDeviceModel() = default;
    // Appends the present input devices.
    virtual void listInputDevices(QVector<RawInputDevice> *out) const = 0;
};

// The simulated input-device list: the devices of the model attached to it,
// none without one.
class SimInputDevices : public InputDevices
{
public:
    explicit SimInputDevices(const InputDeviceModel *model = nullptr);

    // Attaches the hardware, or detaches it (nullptr); waits for a list() in
    // progress on the previous model.
    void setModel(const InputDeviceModel *model);
    const InputDeviceModel *model();

    // Scripted platform failure: list() fails while set, as when the
    // system's device list cannot be read.
    void setUnreadable(bool unreadable);

    bool list(QVector<RawInputDevice> *out) override;

private:
    QMutex m_lock;
    const InputDeviceModel *m_model = nullptr;
    bool m_unreadable = false;
};

} // namespace platform
