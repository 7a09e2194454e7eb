#pragma once

#include <QObject>

// Holds the program-wide interface scale factor. The "-scale" option writes it
// before the user interface exists; the interface reads it when it is built.
class KAppCommon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float scale READ scale WRITE setScale NOTIFY scaleChanged)

public:
    static KAppCommon *instance();

    float scale() const { return m_scale; }
    void setScale(float scale);

signals:
    void scaleChanged(float scale);

private:
    KAppCommon() = default;
    float m_scale = 1.0f;
};
