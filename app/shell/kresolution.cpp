#include "app/shell/kresolution.h"

#include <QFont>
#include <QFontMetrics>

KResolution::KResolution(float scale, QObject *parent)
    : QObject(parent)
    , m_scale(scale)
{
}

int KResolution::getScaleLength(int length)
{
    return static_cast<int>(static_cast<float>(length) * m_scale);
}

int KResolution::getStringWidget(QString str, int pointSize, QString fontName)
{
    Q_UNUSED(fontName)
    QFont font;
    font.setPixelSize(pointSize > 0 ? pointSize : 1);
    return QFontMetrics(font).boundingRect(str).width();
}

int KResolution::getStringHeight(QString str, int pointSize, QString fontName)
{
    QFont font;
    font.setFamily(fontName);
    font.setPixelSize(pointSize > 0 ? pointSize : 1);
    return QFontMetrics(font).boundingRect(str).height();
}
