#pragma once

#include "platform/pointerhook/pointerhook.h"

namespace platform {

// A pointer hook that tests drive: deliver() plays one event to the
// installed observer, on the calling thread.
class SimPointerHook final : public PointerHook
{
public:
    bool install(PointerObserver *observer) override;
    void remove() override;
    bool isInstalled() const override { return m_observer != nullptr; }
    QString describe() const override { return QStringLiteral("simulated pointer hook"); }

    // False when no hook is installed (the event goes nowhere).
    bool deliver(const PointerEvent &event);
    // The next n installs fail, as on a desktop without the extension.
    void refuseInstalls(int n) { m_refusals = n; }
    int installCount() const { return m_installs; }

private:
    PointerObserver *m_observer = nullptr;
    int m_refusals = 0;
    int m_installs = 0;
};

} // namespace platform
