#include "app/settings/kfunccommon.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {

struct FuncEntry
{
    int code;
    const char *name;
};

struct FuncGroup
{
    const char *name;
    std::initializer_list<FuncEntry> entries;
};

constexpr int kNotificationCenterCode = 53;

// Source texts of the catalogue; translated in the context "KFuncCommon".
const FuncGroup kGroups[] = {
    {QT_TRANSLATE_NOOP("KFuncCommon", "Basic function"),
     {{0, QT_TRANSLATE_NOOP("KFuncCommon", "None")},
      {1, QT_TRANSLATE_NOOP("KFuncCommon", "Cut")},
      {2, QT_TRANSLATE_NOOP("KFuncCommon", "Copy")},
      {3, QT_TRANSLATE_NOOP("KFuncCommon", "Paste")},
      {4, QT_TRANSLATE_NOOP("KFuncCommon", "Find")},
      {5, QT_TRANSLATE_NOOP("KFuncCommon", "Select All")},
      {6, QT_TRANSLATE_NOOP("KFuncCommon", "New")},
      {7, QT_TRANSLATE_NOOP("KFuncCommon", "Print")},
      {8, QT_TRANSLATE_NOOP("KFuncCommon", "Save")}}},
    {QT_TRANSLATE_NOOP("KFuncCommon", "Media function"),
     {{10, QT_TRANSLATE_NOOP("KFuncCommon", "Pause/Play")},
      {11, QT_TRANSLATE_NOOP("KFuncCommon", "Volume up")},
      {12, QT_TRANSLATE_NOOP("KFuncCommon", "Volume down")},
      {13, QT_TRANSLATE_NOOP("KFuncCommon", "Increase brightness")},
      {14, QT_TRANSLATE_NOOP("KFuncCommon", "Decrease brightness")},
      {15, QT_TRANSLATE_NOOP("KFuncCommon", "Mute")},
      {16, QT_TRANSLATE_NOOP("KFuncCommon", "Stop")}}},
    {QT_TRANSLATE_NOOP("KFuncCommon", "Mouse function"),
     {{21, QT_TRANSLATE_NOOP("KFuncCommon", "Click")},
      {22, QT_TRANSLATE_NOOP("KFuncCommon", "Double click")},
      {23, QT_TRANSLATE_NOOP("KFuncCommon", "Triple click")},
      {24, QT_TRANSLATE_NOOP("KFuncCommon", "Right click")},
      {25, QT_TRANSLATE_NOOP("KFuncCommon", "Right double click")},
      {26, QT_TRANSLATE_NOOP("KFuncCommon", "Menu")},
      {27, QT_TRANSLATE_NOOP("KFuncCommon", "Middle button")},
      {28, QT_TRANSLATE_NOOP("KFuncCommon", "Forward")},
      {29, QT_TRANSLATE_NOOP("KFuncCommon", "Back")},
      {30, QT_TRANSLATE_NOOP("KFuncCommon", "Scroll up")},
      {31, QT_TRANSLATE_NOOP("KFuncCommon", "Scroll down")},
      {32, QT_TRANSLATE_NOOP("KFuncCommon", "Scroll left")},
      {33, QT_TRANSLATE_NOOP("KFuncCommon", "Scroll right")}}},
    {QT_TRANSLATE_NOOP("KFuncCommon", "Windows function"),
     {{40, QT_TRANSLATE_NOOP("KFuncCommon", "Close window")},
      {41, QT_TRANSLATE_NOOP("KFuncCommon", "Lock the computer")},
      {42, QT_TRANSLATE_NOOP("KFuncCommon", "Show desktop")},
      {43, QT_TRANSLATE_NOOP("KFuncCommon", "Start screen")},
      {44, QT_TRANSLATE_NOOP("KFuncCommon", "Run")},
      {45, QT_TRANSLATE_NOOP("KFuncCommon", "Zoom")},
      {46, QT_TRANSLATE_NOOP("KFuncCommon", "Zoom in")},
      {47, QT_TRANSLATE_NOOP("KFuncCommon", "Zoom out")},
      {48, QT_TRANSLATE_NOOP("KFuncCommon", "Maximize")},
      {49, QT_TRANSLATE_NOOP("KFuncCommon", "Minimize")},
      {50, QT_TRANSLATE_NOOP("KFuncCommon", "Previous tab")},
      {51, QT_TRANSLATE_NOOP("KFuncCommon", "Next tab")},
      {kNotificationCenterCode, QT_TRANSLATE_NOOP("KFuncCommon", "Display/hide notification")}}},
    {QT_TRANSLATE_NOOP("KFuncCommon", "Advanced Function"),
     {{60, QT_TRANSLATE_NOOP("KFuncCommon", "Play sound")},
      {61, QT_TRANSLATE_NOOP("KFuncCommon", "Launch program")},
      {62, QT_TRANSLATE_NOOP("KFuncCommon", "Open file")},
      {63, QT_TRANSLATE_NOOP("KFuncCommon", "Open directory")}}},
    {QT_TRANSLATE_NOOP("KFuncCommon", "Mouse sensitivity"),
     {{101, QT_TRANSLATE_NOOP("KFuncCommon", "Mouse speed adjustment")}}},
};

} // namespace

KFuncCommon::KFuncCommon(QObject *parent)
    : QObject(parent)
{
}

QVariantMap KFuncCommon::getCommonFuncMap()
{
    return m_commonFuncMap;
}

QVariantMap KFuncCommon::getWheelFuncMap()
{
    return m_wheelFuncMap;
}

QVariantMap KFuncCommon::getBleFuncMap()
{
    return m_bleFuncMap;
}

QString KFuncCommon::getKeyValueByName(QString funcName)
{
    for (const QVariant &group : qAsConst(m_commonFuncMap)) {
        const QVariantMap entries = group.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (it.value().toString() == funcName)
                return it.key();
        }
    }
    return QString();
}

QString KFuncCommon::getNameByKeyValye(QString keyValue)
{
    for (const QVariant &group : qAsConst(m_commonFuncMap)) {
        const QVariantMap entries = group.toMap();
        const auto it = entries.constFind(keyValue);
        if (it != entries.cend())
            return it.value().toString();
    }
    return QString();
}

void KFuncCommon::initFuncMap()
{
    buildFuncMap(isWin10());
}

void KFuncCommon::buildFuncMap(bool withNotificationCenter)
{
    m_commonFuncMap.clear();
    for (const FuncGroup &group : kGroups) {
        QVariantMap entries;
        for (const FuncEntry &entry : group.entries) {
            if (entry.code == kNotificationCenterCode && !withNotificationCenter)
                continue;
            entries.insert(QString::number(entry.code), QCoreApplication::translate("KFuncCommon", entry.name));
        }
        m_commonFuncMap.insert(QCoreApplication::translate("KFuncCommon", group.name), entries);
    }
}

bool KFuncCommon::isWindows()
{
    return QSysInfo::productType().contains(QLatin1String("windows"));
}

bool KFuncCommon::isWin7()
{
    return isWindows() && QSysInfo::productVersion().contains(QLatin1String("7"));
}

bool KFuncCommon::isWin10()
{
    return isWindows() && QSysInfo::productVersion().contains(QLatin1String("10"));
}

bool KFuncCommon::is32BitCpu()
{
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("i386"));
}
