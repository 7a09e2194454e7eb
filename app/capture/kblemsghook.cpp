#include "app/capture/kblemsghook.h"

#include "app/capture/capturelog.h"

#include <QDebug>

KBLEMsgHook::KBLEMsgHook(platform::ButtonHook &backend, SourceOf sourceOf, QObject *parent)
    : QObject(parent), m_backend(backend), m_sourceOf(std::move(sourceOf))
{
    qCDebug(lcCapture) << "[INFO] KBLEMsgHook";
}

KBLEMsgHook::~KBLEMsgHook()
{
    qCDebug(lcCapture) << "[INFO] ~KBLEMsgHook";
    stop();
}

bool KBLEMsgHook::start()
{
    qCDebug(lcCapture) << "[INFO] KBLEMsgHook start";
    m_backend.setButtons(m_buttonMask & platform::CaptureButton::All);
    if (!m_backend.start([this](const platform::ButtonEvent &event) { return decide(event); })) {
        qCWarning(lcCapture).noquote() << "[Error] KBLEMsgHook:" << m_backend.lastError();
        m_running = false;
        return false;
    }
    m_running = true;
    return true;
}

void KBLEMsgHook::stop()
{
    qCDebug(lcCapture) << "[INFO] KBLEMsgHook stop";
    m_backend.stop();
    m_running = false;
}

void KBLEMsgHook::setButtonMask(quint32 mask)
{
    m_buttonMask = mask;
    m_backend.setButtons(mask & platform::CaptureButton::All);
}

platform::ButtonHook::Verdict KBLEMsgHook::decide(const platform::ButtonEvent &event)
{
    using Verdict = platform::ButtonHook::Verdict;
    if (!(event.button & m_buttonMask))
        return Verdict::PassOn;
    if (!event.press)
        return Verdict::Swallow;
    const Source source = event.sourceName.isEmpty() ? UnknownSource : m_sourceOf(event.sourceName);
    switch (source) {
    case OtherMouse:
        return Verdict::PassOn;
    case ProductMouse:
        if (m_confirmed)
            m_confirmed(event.button);
        return Verdict::Swallow;
    case UnknownSource:
        break;
    }
    if (m_callback)
        m_callback(event.button);
    return Verdict::Swallow;
}
