#include "app/capture/khookbase.h"

KHookBase::KHookBase(QObject *parent)
    : QObject(parent)
{
}

KHookBase::~KHookBase() = default;
