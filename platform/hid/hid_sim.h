#pragma once

#include "platform/hid/hid.h"

#include <QReadWriteLock>

namespace platform {

// The hardware behind the simulated HID backend: the device simulator of
// sim/, or a test's own small model. Its calls have the meaning of the
// HidBackend calls of the same name and come from any thread.
class HidModel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void enumerate(const HidBackend::Visitor &visit) = 0;
    virtual HidHandle open(const QString &path, HidAccess access, int *error) = 0;

Q_SIGNALS:
    // A collection was plugged or unplugged (from any thread).
    void hidChanged(bool arrived, const QString &path);
};

// The simulated HID backend. It owns no device: the collections, reports and
// hot-plug events are those of the model attached to it. Without a model no
// collection is present and every open fails with ENODEV.
class SimHidBackend : public HidBackend
{
    Q_OBJECT
public:
    explicit SimHidBackend(HidModel *model = nullptr);

    // Attaches the hardware, or detaches it (nullptr). Waits for calls in
    // progress on the previous model, so that it can go once this returns;
    // handles opened through it stay its own business.
    void setModel(HidModel *model);
    HidModel *model() const;

    // Scripted platform failure: startMonitor() fails while set, as when the
    // system offers no hot-plug notifications.
    void setMonitorAvailable(bool available);

    void enumerate(const Visitor &visit) override;
    HidHandle open(const QString &path, HidAccess access, int *error = nullptr) override;
    bool startMonitor() override;

private:
    void connectModel();

    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
    HidModel *m_model = nullptr;
    QMetaObject::Connection m_modelConnection;
    bool m_monitoring = false;
    bool m_monitorAvailable = true;
};

} // namespace platform
