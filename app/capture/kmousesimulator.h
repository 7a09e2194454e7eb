#pragma once

#include <QtGlobal>

namespace platform {
class Input;
}

// Replays the ordinary action of a mouse button that a capture back end
// swallowed although it came from another mouse. Holds no state; safe on
// any thread (the Bluetooth capture worker calls it).
class KMouseSimulator
{
public:
    explicit KMouseSimulator(platform::Input &input);
    KMouseSimulator();

    // The captured value's button as one press-and-release, or one wheel
    // notch; nothing for the left button and the media keys.
    void replay(ulong captured);

private:
    platform::Input &m_input;
};
