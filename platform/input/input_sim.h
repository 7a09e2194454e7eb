#pragma once

#include "platform/input/input.h"
#include "platform/input/sentinputlog.h"

#include <QMutex>

namespace platform {

// Simulated input: records every event as sent, in the program's own
// vocabulary (virtual keys, mouse flags), for tests and the demo mode.
//
// claimOwnEvent() knows the recorded events in observer terms: mouse
// buttons by their X numbers (1 left, 2 middle, 3 right, 4/5 wheel, 6/7
// horizontal wheel, 8 back, 9 forward), keys by their virtual-key code.
class SimInput final : public Input
{
public:
    SimInput();

    ActionResult send(const QVector<InputEvent> &events) override;
    bool claimOwnEvent(const ObservedInput &seen) override;
    QString describe() const override { return QStringLiteral("simulated input"); }

    // The events sent so far, and clearing them.
    QVector<InputEvent> events();
    QVector<InputEvent> takeEvents();
    // Number of send() calls (one per action).
    int sendCount();

    // Scripted platform states: no device (nothing recorded, NotAvailable),
    // or a refusal (nothing recorded, Failed), until cleared.
    void setNotAvailable(const QString &needs);
    void setFailing(const QString &why);
    void clearScript();

private:
    QMutex m_lock;
    QVector<InputEvent> m_events;
    int m_sends = 0;
    ActionResult m_scripted = ActionResult::done();
    SentInputLog m_sent;
};

} // namespace platform
