#include "platform/input/input_sim.h"

#include "platform/input/mouseactions.h"

namespace platform {

SimInput::SimInput() = default;

ActionResult SimInput::send(const QVector<InputEvent> &events)
{
    QMutexLocker lock(&m_lock);
    ++m_sends;
    if (!m_scripted.ok())
        return m_scripted;
    WheelAccumulator wheel, hwheel;
    for (const InputEvent &e : events) {
        m_events << e;
        if (e.type == InputEvent::Key) {
            m_sent.record(ObservedInput::Key, e.virtualKey, !e.keyUp);
            continue;
        }
        for (const MouseAction &a : splitMouseEvent(e)) {
            if (a.kind == MouseAction::Button) {
                m_sent.record(ObservedInput::Button, a.button, a.press);
            } else if (a.kind == MouseAction::Wheel || a.kind == MouseAction::HWheel) {
                const bool horizontal = a.kind == MouseAction::HWheel;
                const int notches = (horizontal ? hwheel : wheel).add(a.delta);
                const int button = horizontal ? (notches > 0 ? 7 : 6) : (notches > 0 ? 4 : 5);
                for (int n = 0; n < qAbs(notches); ++n) {
                    m_sent.record(ObservedInput::Button, button, true);
                    m_sent.record(ObservedInput::Button, button, false);
                }
            } else {
                m_sent.record(ObservedInput::Motion, 0, true);
            }
        }
    }
    return ActionResult::done();
}

bool SimInput::claimOwnEvent(const ObservedInput &seen)
{
    return m_sent.claim(seen);
}

QVector<InputEvent> SimInput::events()
{
    QMutexLocker lock(&m_lock);
    return m_events;
}

QVector<InputEvent> SimInput::takeEvents()
{
    QMutexLocker lock(&m_lock);
    QVector<InputEvent> events;
    events.swap(m_events);
    return events;
}

int SimInput::sendCount()
{
    QMutexLocker lock(&m_lock);
    return m_sends;
}

void SimInput::setNotAvailable(const QString &needs)
{
    QMutexLocker lock(&m_lock);
    m_scripted = ActionResult::notAvailable(needs);
}

void SimInput::setFailing(const QString &why)
{
    QMutexLocker lock(&m_lock);
    m_scripted = ActionResult::failed(why);
}

void SimInput::clearScript()
{
    QMutexLocker lock(&m_lock);
    m_scripted = ActionResult::done();
}

} // namespace platform
