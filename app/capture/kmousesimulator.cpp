#include "app/capture/kmousesimulator.h"

#include "app/capture/kdevicesimulator.h"
#include "platform/input/input.h"
#include "platform/services.h"

namespace MouseFlag = platform::MouseFlag;
using platform::InputEvent;

KMouseSimulator::KMouseSimulator(platform::Input &input) : m_input(input) {}

KMouseSimulator::KMouseSimulator() : m_input(platform::input()) {}

void KMouseSimulator::replay(ulong captured)
{
    InputEvent event;
    switch (KDeviceSimulator::keyTypeOf(captured)) {
    case 2: event = InputEvent::mouse(MouseFlag::RightDown | MouseFlag::RightUp); break;
    case 3: event = InputEvent::mouse(MouseFlag::MiddleDown | MouseFlag::MiddleUp); break;
    case 4: event = InputEvent::mouse(MouseFlag::Wheel, platform::kWheelDelta); break;
    case 5: event = InputEvent::mouse(MouseFlag::Wheel, -platform::kWheelDelta); break;
    case 6: event = InputEvent::mouse(MouseFlag::HWheel, platform::kWheelDelta); break;
    case 7: event = InputEvent::mouse(MouseFlag::HWheel, -platform::kWheelDelta); break;
    case 8: event = InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, platform::kXButton2); break;
    case 9: event = InputEvent::mouse(MouseFlag::XDown | MouseFlag::XUp, platform::kXButton1); break;
    default: return;
    }
    m_input.send({event});
}
