#include "platform/input/mouseactions.h"

namespace platform {

std::vector<MouseAction> splitMouseEvent(const InputEvent &event)
{
    std::vector<MouseAction> actions;
    const quint32 f = event.mouseFlags;
    if (f & MouseFlag::Move) {
        MouseAction a{(f & MouseFlag::Absolute) ? MouseAction::AbsoluteMove : MouseAction::RelativeMove};
        a.x = event.dx;
        a.y = event.dy;
        actions.push_back(a);
    }
    auto button = [&actions](int number, bool press) {
        MouseAction a{MouseAction::Button};
        a.button = number;
        a.press = press;
        actions.push_back(a);
    };
    if (f & MouseFlag::LeftDown)
        button(1, true);
    if (f & MouseFlag::LeftUp)
        button(1, false);
    if (f & MouseFlag::RightDown)
        button(3, true);
    if (f & MouseFlag::RightUp)
        button(3, false);
    if (f & MouseFlag::MiddleDown)
        button(2, true);
    if (f & MouseFlag::MiddleUp)
        button(2, false);
    for (bool press : {true, false}) {
        if (!(f & (press ? MouseFlag::XDown : MouseFlag::XUp)))
            continue;
        if (event.mouseData & kXButton1)
            button(8, press);
        if (event.mouseData & kXButton2)
            button(9, press);
    }
    if (f & MouseFlag::Wheel) {
        MouseAction a{MouseAction::Wheel};
        a.delta = event.mouseData;
        actions.push_back(a);
    }
    if (f & MouseFlag::HWheel) {
        MouseAction a{MouseAction::HWheel};
        a.delta = event.mouseData;
        actions.push_back(a);
    }
    return actions;
}

} // namespace platform
