#pragma once

#include <QObject>
#include <QString>

// Lengths and text sizes for the interface (published to QML as "KLocator"):
// the pages are laid out in design pixels that this object scales.
class KResolution : public QObject
{
    Q_OBJECT

public:
    explicit KResolution(float scale = 1.0f, QObject *parent = nullptr);

    float scale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }

    // length x scale in single precision, truncated toward zero.
    Q_INVOKABLE int getScaleLength(int length);
    // Width of str in the application font at pointSize pixels; the family
    // argument is accepted and not applied.
    Q_INVOKABLE int getStringWidget(QString str, int pointSize = 18,
                                    QString fontName = QStringLiteral("Microsoft YaHei"));
    // Height of str in the family fontName at pointSize pixels.
    Q_INVOKABLE int getStringHeight(QString str, int pointSize = 18,
                                    QString fontName = QStringLiteral("Microsoft YaHei"));

private:
    float m_scale = 1.0f;
};
