#include "app/capture/kmousesensitivity.h"

#include "platform/desktop/desktop.h"
#include "platform/services.h"

#include <QDebug>

KMouseSensitivity::KMouseSensitivity(QObject *parent) : KMouseSensitivity(platform::desktop(), parent) {}

KMouseSensitivity::KMouseSensitivity(platform::Desktop &desktop, QObject *parent)
    : QObject(parent), m_desktop(desktop)
{
}

int KMouseSensitivity::getSensitivity()
{
    const std::optional<int> speed = m_desktop.pointerSpeed();
    if (!speed) {
        qDebug() << "[Error] get sensitivity failed";
        return 10;
    }
    return *speed;
}

bool KMouseSensitivity::setSensitivity(int value)
{
    if (value < 1 || value > 20)
        return false;
    return m_desktop.setPointerSpeed(value);
}
