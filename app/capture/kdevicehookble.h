#pragma once

#include "app/capture/khookbase.h"

#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <memory>

class QThread;
class KBLEMsgHook;
class KRawInput;
class KDeviceHookBleWork;

namespace platform {
class ButtonHook;
class RawButtons;
class Input;
class InputDevices;
}

// Capture back end of the product's Bluetooth mouse: the hook takes bound
// buttons away from every mouse, raw input says which presses came from the
// product's mouse, and a worker pairs the two where the hook could not tell.
class KDeviceHookBle : public KHookBase
{
    Q_OBJECT

public:
    // What the back end runs on; members left empty take the session's
    // backends, the input and device list in use, and the device watcher.
    struct Environment
    {
        platform::ButtonHook *hook = nullptr;
        platform::RawButtons *rawButtons = nullptr;
        platform::Input *input = nullptr;
        platform::InputDevices *devices = nullptr;
        // Bluetooth mice of the family present (without a new check).
        std::function<int()> bluetoothMice;
    };

    explicit KDeviceHookBle(QObject *parent = nullptr);
    explicit KDeviceHookBle(const Environment &environment, QObject *parent = nullptr);
    ~KDeviceHookBle() override;

    bool start() override;
    bool stop() override;
    bool setButtonMask(const quint32 &mask) override;
    bool setMediaMask(const quint32 &mask) override;

    bool hooked() const;
    QThread *workerThread() const { return m_workThread; }

private:
    // Owned backends when none were handed in (declared first: the hook and
    // raw input below use them until they go).
    std::unique_ptr<platform::ButtonHook> m_ownHook;
    std::unique_ptr<platform::RawButtons> m_ownRaw;
    Environment m_env;
    KBLEMsgHook *m_hook = nullptr;
    KRawInput *m_rawInput = nullptr;
    quint32 m_buttonMask = 0;
    quint32 m_mediaMask = 0;
    QThread *m_workThread = nullptr;
    KDeviceHookBleWork *m_worker = nullptr;
    // Presses the hook settled by their device in the last confirmation
    // window: their raw events need no pairing.
    struct Settled
    {
        ulong value;
        qint64 atMs;
    };
    std::deque<Settled> m_settled;
    QElapsedTimer m_clock;
};
