#pragma once

#include <QObject>

namespace platform {
class Desktop;
}

// The system's pointer speed for the speed slider of the interface: 1
// (slowest) to 20 (fastest), changed for this session only.
class KMouseSensitivity : public QObject
{
    Q_OBJECT

public:
    explicit KMouseSensitivity(QObject *parent = nullptr);
    explicit KMouseSensitivity(platform::Desktop &desktop, QObject *parent = nullptr);

    // The current speed; 10 when it cannot be read.
    Q_INVOKABLE int getSensitivity();
    // Sets 1..20 and says whether the system took it; any other value
    // changes nothing and returns false.
    Q_INVOKABLE bool setSensitivity(int value);

private:
    platform::Desktop &m_desktop;
};
