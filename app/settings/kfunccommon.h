#pragma once

#include <QObject>
#include <QVariantMap>

// The catalogue of functions a button can be bound to: translated group name
// -> { function code as decimal text -> translated function name }.
// Built once, after the translation is installed.
class KFuncCommon : public QObject
{
    Q_OBJECT

public:
    explicit KFuncCommon(QObject *parent = nullptr);

    Q_INVOKABLE QVariantMap getCommonFuncMap();
    Q_INVOKABLE QVariantMap getWheelFuncMap();
    Q_INVOKABLE QVariantMap getBleFuncMap();
    Q_INVOKABLE QString getKeyValueByName(QString funcName);
    Q_INVOKABLE QString getNameByKeyValye(QString keyValue);

    // Fills the common catalogue in the language installed now. The
    // notification-centre entry exists only where the system has one.
    void initFuncMap();
    void buildFuncMap(bool withNotificationCenter);

    static bool isWindows();
    static bool isWin7();
    static bool isWin10();
    static bool is32BitCpu();

private:
    QVariantMap m_commonFuncMap;
    QVariantMap m_wheelFuncMap; // nothing fills it
    QVariantMap m_bleFuncMap;   // nothing fills it
};
