#include "platform/hid/hid_sim.h"

#include <cerrno>

namespace platform {

SimHidBackend::SimHidBackend(HidModel *model)
{
    setModel(model);
}

void SimHidBackend::setModel(HidModel *model)
{
    QWriteLocker locker(&m_lock);
    disconnect(m_modelConnection);
    m_model = model;
    connectModel();
}

HidModel *SimHidBackend::model() const
{
    QReadLocker locker(&m_lock);
    return m_model;
}

void SimHidBackend::setMonitorAvailable(bool available)
{
    QWriteLocker locker(&m_lock);
    m_monitorAvailable = available;
}

void SimHidBackend::enumerate(const Visitor &visit)
{
    QReadLocker locker(&m_lock);
    if (m_model)
        m_model->enumerate(visit);
}

HidHandle SimHidBackend::open(const QString &path, HidAccess access, int *error)
{
    QReadLocker locker(&m_lock);
    if (m_model)
        return m_model->open(path, access, error);
    if (error)
        *error = ENODEV;
    return {};
}

bool SimHidBackend::startMonitor()
{
    QWriteLocker locker(&m_lock);
    if (!m_monitorAvailable)
        return false;
    if (!m_monitoring) {
        m_monitoring = true;
        connectModel();
    }
    return true;
}

// Called locked. The model's notifications come from whichever thread
// scripts it; they reach listeners on this backend's thread.
void SimHidBackend::connectModel()
{
    if (m_monitoring && m_model)
        m_modelConnection = connect(m_model, &HidModel::hidChanged, this, &HidBackend::deviceChanged);
}

} // namespace platform
