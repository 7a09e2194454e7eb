#pragma once

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// The program's persistent store: "AppConfig.ini" (application settings and
// the signed-in account) and "DeviceFunction.ini" (the function bound to each
// button and the paths some functions need), both in "<config>/config/".
// One object per process (instance()); binding changes are broadcast so that
// button capture and the action executor follow at once.
class KConfigCommon : public QObject
{
    Q_OBJECT

public:
    // The process-wide store, created on first use in the per-user
    // configuration folder.
    static KConfigCommon *instance();

    // Opens (and on first use creates) the two files under
    // configRoot + "/config/". systemLocale decides the interface language.
    KConfigCommon(const QString &configRoot, const QLocale &systemLocale, QObject *parent = nullptr);
    ~KConfigCommon() override;

signals:
    void loginStatusChanged(bool status);
    // keyType -1 with value 0: every binding was reset.
    void sigKeyValueChange(int keyType, int value);
    void sigPathValueChange(int keyType, int fileType, QString path);

public:
    Q_INVOKABLE QString getAppVersion();
    Q_INVOKABLE bool setCurentKeyType(int keyType);
    Q_INVOKABLE int getCurentKeyType();
    Q_INVOKABLE bool isLogin();
    Q_INVOKABLE bool clearUserInfo();
    Q_INVOKABLE bool setAutoSwitchIsLeft(bool isleft);
    Q_INVOKABLE bool getAutoSwitchIsLeft();
    Q_INVOKABLE bool setLanguage(QString language);
    Q_INVOKABLE bool setAutoRun(bool flag);
    Q_INVOKABLE bool setBrightness(int brightness = 128);
    Q_INVOKABLE bool setScreen(bool flag);
    Q_INVOKABLE bool setClipboard(bool flag);
    Q_INVOKABLE bool setLanMode(bool flag);
    Q_INVOKABLE bool setInitStatus(bool flag);
    Q_INVOKABLE QString getGACid();
    Q_INVOKABLE QString getGAUid();
    Q_INVOKABLE QString getToken();
    Q_INVOKABLE QString getEmail();
    Q_INVOKABLE QString getNickName();
    Q_INVOKABLE QString getLanguage();
    Q_INVOKABLE bool getAutoRun();
    Q_INVOKABLE int getBrightness();
    Q_INVOKABLE bool getScreenState();
    Q_INVOKABLE bool getClipboard();
    Q_INVOKABLE bool getLanMode();
    Q_INVOKABLE bool getInitStatus();
    Q_INVOKABLE bool resetFunctionConfig();
    Q_INVOKABLE bool setMouseKeyNumber(int number);
    Q_INVOKABLE bool setKeyValueWithKeyType(int keyType, int value, bool broadcast = true);
    Q_INVOKABLE bool setPathByKeyType(int keyType, int fileType, QString path, bool broadcast = true);
    Q_INVOKABLE int getMouseKeyNumber();
    Q_INVOKABLE int getValueByKeyType(int keyType);
    Q_INVOKABLE QString getPathByKeyType(int keyType, int fileType);

    // Used by the program only, not by the interface.
    void setNickName(const QString &nickname);
    // Stored sealed for the current user, never in clear.
    void setToken(const QString &token);
    // Key type -> function code for key types 1-9 and 16-27 (0 where unset).
    QMap<int, int> getAllKeyValue();
    // Settings of AppConfig.ini that other subsystems own (service address...).
    QVariant getAppValue(const QString &key, const QVariant &defaultValue = QVariant());
    void setAppValue(const QString &key, const QVariant &value);

    static QString getKeyStr(int keyType);
    static QString getFileTypeStr(int fileType);
    // Key types that have a key name, in file order.
    static QList<int> keyTypes();

    QString configFolder() const { return m_configFolder; }
    QString appConfigPath() const { return m_appConfigPath; }
    QString functionConfigPath() const { return m_functionConfigPath; }

private:
    bool readBool(QSettings *settings, const QString &key, bool defaultValue);
    int readInt(QSettings *settings, const QString &key, int defaultValue);
    QString readString(QSettings *settings, const QString &key);
    void writeDefaultBindings();
    void flush(QSettings *settings);
    static QSettings *openChecked(const QString &path);

    QSettings *m_appSettings = nullptr;
    QSettings *m_funcSettings = nullptr;
    QString m_configFolder;
    QString m_appConfigPath;
    QString m_functionConfigPath;
    int m_curentKeyType = 0;
};
