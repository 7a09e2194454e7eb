#include "app/common/kappcommon.h"

KAppCommon *KAppCommon::instance()
{
    static KAppCommon common;
    return &common;
}

void KAppCommon::setScale(float scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    emit scaleChanged(m_scale);
}
