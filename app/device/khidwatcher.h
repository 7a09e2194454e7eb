#pragma once

#include <QWidget>

namespace KHID {

// Hidden widget that turns the platform's HID arrival and removal
// notifications into sigHIDDeviceChange, on the GUI thread.
class KHIDWatcher : public QWidget
{
    Q_OBJECT
public:
    KHIDWatcher();

    bool registerNotification();
    bool isRegistered() const { return m_registered; }

Q_SIGNALS:
    // status true = arrival, false = removal; one emission per collection path.
    void sigHIDDeviceChange(bool status, QString devicePath);

private:
    bool m_registered = false;
};

} // namespace KHID
