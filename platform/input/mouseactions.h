#pragma once

#include "platform/input/input.h"

#include <vector>

namespace platform {

// One mouse event split into the actions of a pointer device, in the order
// the system carries out its flags: motion, left, right, middle and extra
// buttons (each down before up), then the wheels.
struct MouseAction
{
    enum Kind { RelativeMove, AbsoluteMove, Button, Wheel, HWheel };
    Kind kind;
    int button = 0;    // Button: 1 left, 2 middle, 3 right, 8 back, 9 forward (X numbering)
    bool press = true; // Button
    int x = 0;         // moves: dx, dy or 0..65535
    int y = 0;
    int delta = 0;     // wheels: data as given (+120 a notch up / right)
};

std::vector<MouseAction> splitMouseEvent(const InputEvent &event);

// Whole notches of a wheel axis, keeping the remainder of partial deltas
// (high-resolution wheels send less than 120 at a time).
class WheelAccumulator
{
public:
    int add(int delta)
    {
        m_rest += delta;
        const int notches = m_rest / kWheelDelta;
        m_rest -= notches * kWheelDelta;
        return notches;
    }

private:
    int m_rest = 0;
};

} // namespace platform
