#pragma once

#include "platform/capture/buttoncapture.h"

#include <QObject>

#include <functional>

// The Bluetooth back end's low-level mouse hook: takes the presses of bound
// buttons away from the system for every mouse. The display server names
// the device of each press, so a press is settled at once when its device
// is known (the product's Bluetooth mouse: captured; another mouse: passed
// on untouched); a press of unknown device is swallowed and handed to the
// event callback, for the worker to confirm or replay. Releases of bound
// buttons are swallowed silently; the program's own synthesised events pass.
class KBLEMsgHook : public QObject
{
    Q_OBJECT

public:
    enum Source { UnknownSource, ProductMouse, OtherMouse };
    // Which mouse a device of the input-device list is (empty name: unknown).
    using SourceOf = std::function<Source(const QString &deviceName)>;
    using Callback = std::function<void(ulong value)>;

    KBLEMsgHook(platform::ButtonHook &backend, SourceOf sourceOf, QObject *parent = nullptr);
    ~KBLEMsgHook() override;

    bool start();
    void stop();
    bool running() const { return m_running; }

    void setButtonMask(quint32 mask);
    void setMediaMask(quint32 mask) { m_mediaMask = mask; }
    // Swallowed presses of unknown device.
    void setEventCallback(Callback callback) { m_callback = std::move(callback); }
    // Presses of the product's Bluetooth mouse, captured at once.
    void setConfirmedCallback(Callback callback) { m_confirmed = std::move(callback); }

    QString lastError() const { return m_backend.lastError(); }

private:
    platform::ButtonHook::Verdict decide(const platform::ButtonEvent &event);

    platform::ButtonHook &m_backend;
    SourceOf m_sourceOf;
    Callback m_callback;
    Callback m_confirmed;
    quint32 m_buttonMask = 0;
    quint32 m_mediaMask = 0;
    bool m_running = false;
};
