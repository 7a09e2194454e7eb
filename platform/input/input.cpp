#include "platform/input/input.h"

namespace platform {

QString InputEvent::toString() const
{
    if (type == Key)
        return QStringLiteral("key %1 %2").arg(virtualKey).arg(keyUp ? QStringLiteral("up") : QStringLiteral("down"));
    QString s = QStringLiteral("mouse flags 0x%1 data %2").arg(mouseFlags, 0, 16).arg(mouseData);
    if (mouseFlags & MouseFlag::Move)
        s += QStringLiteral(" move %1,%2").arg(dx).arg(dy);
    return s;
}

} // namespace platform
