#include "app/common/kmsgmanager.h"

KMsgManager *KMsgManager::instance()
{
    static KMsgManager manager;
    return &manager;
}
