#include "platform/pointerhook/pointerhook_sim.h"

namespace platform {

bool SimPointerHook::install(PointerObserver *observer)
{
    if (m_observer)
        return true;
    if (m_refusals > 0) {
        --m_refusals;
        return false;
    }
    ++m_installs;
    m_observer = observer;
    return true;
}

void SimPointerHook::remove()
{
    m_observer = nullptr;
}

bool SimPointerHook::deliver(const PointerEvent &event)
{
    if (!m_observer)
        return false;
    m_observer->pointerEvent(event);
    return true;
}

} // namespace platform
