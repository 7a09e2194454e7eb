#include "platform/inputdevices/inputdevices_sim.h"

namespace platform {

SimInputDevices::SimInputDevices(const InputDeviceModel *model) : m_model(model) {}

void SimInputDevices::setModel(const InputDeviceModel *model)
{
    QMutexLocker locker(&m_lock);
    m_model = model;
}

const InputDeviceModel *SimInputDevices::model()
{
    QMutexLocker locker(&m_lock);
    return m_model;
}

void SimInputDevices::setUnreadable(bool unreadable)
{
    QMutexLocker locker(&m_lock);
    m_unreadable = unreadable;
}

bool SimInputDevices::list(QVector<RawInputDevice> *out)
{
    QMutexLocker locker(&m_lock);
    if (m_unreadable)
        return false;
    if (m_model)
        m_model->listInputDevices(out);
    return true;
}

} // namespace platform
