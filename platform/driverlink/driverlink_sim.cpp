#include "platform/driverlink/driverlink_sim.h"

#include <cerrno>

namespace platform {

struct SimDriverLink::Semaphore
{
    QMutex mutex;
    QWaitCondition wake;
    int count = 0;
    int maximum = 0;
};

namespace {
// What the driver holds while hooked: its own reference to the semaphore.
using SemaphoreRef = std::shared_ptr<void>;
} // namespace

SimDriverLink::SimDriverLink()
{
    vlcore_init(&m_core);
    m_ops = VlCoreOps{this, lockCore, unlockCore, referenceSemaphore, dereferenceSemaphore};
}

SimDriverLink::~SimDriverLink()
{
    vlcore_unhook(&m_core, &m_ops);
}

void SimDriverLink::setDriverPresent(bool present)
{
    QMutexLocker locker(&m_handlesLock);
    m_present = present;
}

void SimDriverLink::refuseHooks(int count)
{
    QMutexLocker locker(&m_handlesLock);
    m_refuseHooks = count;
}

QByteArray SimDriverLink::deliverReport(const QByteArray &report)
{
    QByteArray seen = report;
    QMutexLocker locker(&m_coreLock);
    const vl_u32 count = vlcore_filter_report(&m_core, reinterpret_cast<unsigned char *>(seen.data()),
                                              vl_u32(seen.size()));
    if (count > 0 && m_core.semaphore) {
        auto *s = static_cast<Semaphore *>(static_cast<SemaphoreRef *>(m_core.semaphore)->get());
        QMutexLocker sl(&s->mutex);
        // As the kernel driver: only the room left is signalled.
        s->count = qMin(s->maximum, s->count + int(count));
        s->wake.wakeAll();
    }
    return seen;
}

bool SimDriverLink::hooked() const
{
    QMutexLocker locker(&m_coreLock);
    return m_core.semaphore != nullptr;
}

quint32 SimDriverLink::buttonMask() const
{
    QMutexLocker locker(&m_coreLock);
    return m_core.buttonMask;
}

quint32 SimDriverLink::mediaMask() const
{
    QMutexLocker locker(&m_coreLock);
    return m_core.mediaMask;
}

int SimDriverLink::openDeviceCount() const
{
    QMutexLocker locker(&m_handlesLock);
    return m_devices.size();
}

int SimDriverLink::openSemaphoreCount() const
{
    QMutexLocker locker(&m_handlesLock);
    return m_semaphores.size();
}

QList<quint32> SimDriverLink::requests() const
{
    QMutexLocker locker(&m_handlesLock);
    return m_requests;
}

DriverHandle SimDriverLink::openDevice(const QString &name, int *error)
{
    QMutexLocker locker(&m_handlesLock);
    if (!m_present || name != QStringLiteral(VL_DEVICE_NAME_A)) {
        if (error)
            *error = ENOENT;
        return kInvalidDriverHandle;
    }
    const DriverHandle h = m_nextHandle++;
    m_devices << h;
    return h;
}

bool SimDriverLink::deviceIoControl(DriverHandle device, quint32 code, const void *input, quint32 inputLength,
                                    void *output, quint32 outputLength, quint32 *returned, quint32 *status)
{
    if (returned)
        *returned = 0;
    if (status)
        *status = 0;
    {
        QMutexLocker locker(&m_handlesLock);
        if (!m_devices.contains(device))
            return false;
        m_requests << code;
        if (code == IOCTL_WT_HOOK && m_refuseHooks != 0) {
            if (m_refuseHooks > 0)
                --m_refuseHooks;
            if (status)
                *status = VL_STATUS_NO_MEMORY;
            return false;
        }
    }
    vl_u32 information = 0;
    const vl_u32 result = vlcore_control(&m_core, &m_ops, code, input, inputLength, output, outputLength,
                                         &information);
    if (status)
        *status = result;
    if (returned)
        *returned = information;
    return result == VL_STATUS_SUCCESS;
}

DriverHandle SimDriverLink::createSemaphore(int initialCount, int maximumCount, int *error)
{
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) {
        if (error)
            *error = EINVAL;
        return kInvalidDriverHandle;
    }
    auto s = std::make_shared<Semaphore>();
    s->count = initialCount;
    s->maximum = maximumCount;
    QMutexLocker locker(&m_handlesLock);
    const DriverHandle h = m_nextHandle++;
    m_semaphores.insert(h, s);
    return h;
}

std::shared_ptr<SimDriverLink::Semaphore> SimDriverLink::semaphore(DriverHandle handle) const
{
    QMutexLocker locker(&m_handlesLock);
    return m_semaphores.value(handle);
}

bool SimDriverLink::waitSemaphore(DriverHandle handle)
{
    const std::shared_ptr<Semaphore> s = semaphore(handle);
    if (!s)
        return false;
    QMutexLocker locker(&s->mutex);
    while (s->count == 0)
        s->wake.wait(&s->mutex);
    --s->count;
    return true;
}

bool SimDriverLink::releaseSemaphore(DriverHandle handle, int count)
{
    const std::shared_ptr<Semaphore> s = semaphore(handle);
    if (!s || count <= 0)
        return false;
    QMutexLocker locker(&s->mutex);
    if (s->count + count > s->maximum)
        return false;
    s->count += count;
    s->wake.wakeAll();
    return true;
}

bool SimDriverLink::closeHandle(DriverHandle handle)
{
    QMutexLocker locker(&m_handlesLock);
    return m_devices.removeOne(handle) || m_semaphores.remove(handle) > 0;
}

unsigned long SimDriverLink::lockCore(void *context)
{
    static_cast<SimDriverLink *>(context)->m_coreLock.lock();
    return 0;
}

void SimDriverLink::unlockCore(void *context, unsigned long)
{
    static_cast<SimDriverLink *>(context)->m_coreLock.unlock();
}

vl_u32 SimDriverLink::referenceSemaphore(void *context, vl_u32 clientValue, void **semaphore)
{
    auto *self = static_cast<SimDriverLink *>(context);
    std::shared_ptr<Semaphore> s = self->semaphore(DriverHandle(clientValue));
    if (!s)
        return VL_STATUS_NO_MEMORY;
    *semaphore = new SemaphoreRef(std::move(s));
    return VL_STATUS_SUCCESS;
}

void SimDriverLink::dereferenceSemaphore(void *, void *semaphore)
{
    delete static_cast<SemaphoreRef *>(semaphore);
}

} // namespace platform
