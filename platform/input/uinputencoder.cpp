#include "platform/input/uinputencoder.h"

#include <linux/input-event-codes.h>

namespace platform {

namespace {

int linuxButton(int xButton)
{
    switch (xButton) {
    case 1: return BTN_LEFT;
    case 2: return BTN_MIDDLE;
    case 3: return BTN_RIGHT;
    case 8: return BTN_SIDE;
    case 9: return BTN_EXTRA;
    default: return 0;
    }
}

void frame(std::vector<DeviceEvent> *out)
{
    out->push_back({EV_SYN, SYN_REPORT, 0});
}

} // namespace

UinputEncoder::UinputEncoder(std::function<int(quint16)> linuxKeyCode) : m_linuxKeyCode(std::move(linuxKeyCode)) {}

bool UinputEncoder::encode(const InputEvent &e, std::vector<DeviceEvent> *out, const ObservedSink &observed,
                           QString *error)
{
    if (e.type == InputEvent::Key) {
        const int code = m_linuxKeyCode ? m_linuxKeyCode(e.virtualKey) : 0;
        if (code <= 0 || code > KEY_MAX) {
            *error = QStringLiteral("the keyboard layout has no key for virtual key %1").arg(e.virtualKey);
            return false;
        }
        out->push_back({EV_KEY, quint16(code), e.keyUp ? 0 : 1});
        frame(out);
        if (observed)
            observed(ObservedInput::Key, code + 8, !e.keyUp);
        return true;
    }

    const std::vector<MouseAction> actions = splitMouseEvent(e);
    for (const MouseAction &a : actions) {
        if (a.kind == MouseAction::AbsoluteMove) {
            *error = QStringLiteral("the virtual pointer moves only relatively");
            return false;
        }
    }
    for (const MouseAction &a : actions) {
        switch (a.kind) {
        case MouseAction::AbsoluteMove:
            break;
        case MouseAction::RelativeMove:
            if (a.x)
                out->push_back({EV_REL, REL_X, a.x});
            if (a.y)
                out->push_back({EV_REL, REL_Y, a.y});
            frame(out);
            if (observed)
                observed(ObservedInput::Motion, 0, true);
            break;
        case MouseAction::Button:
            out->push_back({EV_KEY, quint16(linuxButton(a.button)), a.press ? 1 : 0});
            frame(out);
            if (observed)
                observed(ObservedInput::Button, a.button, a.press);
            break;
        case MouseAction::Wheel:
        case MouseAction::HWheel: {
            const bool horizontal = a.kind == MouseAction::HWheel;
            const int notches = (horizontal ? m_hwheel : m_wheel).add(a.delta);
            if (notches)
                out->push_back({EV_REL, quint16(horizontal ? REL_HWHEEL : REL_WHEEL), notches});
            out->push_back({EV_REL, quint16(horizontal ? REL_HWHEEL_HI_RES : REL_WHEEL_HI_RES), a.delta});
            frame(out);
            if (observed) {
                const int button = horizontal ? (notches > 0 ? 7 : 6) : (notches > 0 ? 4 : 5);
                for (int n = 0; n < qAbs(notches); ++n) {
                    observed(ObservedInput::Button, button, true);
                    observed(ObservedInput::Button, button, false);
                }
            }
            break;
        }
        }
    }
    return true;
}

std::vector<int> UinputEncoder::keyCodes()
{
    std::vector<int> codes;
    for (int code = KEY_ESC; code <= KEY_MICMUTE; ++code)
        codes.push_back(code);
    for (int code = BTN_LEFT; code <= BTN_TASK; ++code)
        codes.push_back(code);
    return codes;
}

std::vector<int> UinputEncoder::relativeAxes()
{
    return {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
}

} // namespace platform
