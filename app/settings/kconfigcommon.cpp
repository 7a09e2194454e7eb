#include "app/settings/kconfigcommon.h"

#include "app/common/appconstants.h"
#include "platform/secrets/secrets.h"
#include "platform/services.h"
#include "app/settings/settingslog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kNickname = QStringLiteral("/nickname");
const QString kEmail = QStringLiteral("/email");
const QString kToken = QStringLiteral("/token");
const QString kIsLeft = QStringLiteral("/isleft");
const QString kLanguage = QStringLiteral("/language");
const QString kAutoRun = QStringLiteral("/autorun");
const QString kBrightness = QStringLiteral("/brightness");
const QString kCrossScreen = QStringLiteral("/crossScreen");
const QString kClipboard = QStringLiteral("/clipboard");
const QString kLanMode = QStringLiteral("/lanMode");
const QString kInit = QStringLiteral("/init");
const QString kGacid = QStringLiteral("/gacid");
const QString kGauid = QStringLiteral("/gauid");
const QString kMouseKeyNumber = QStringLiteral("/MouseKeyNumber");
const QString kFilePathGroup = QStringLiteral("FilePath");

constexpr int kDefaultBrightness = 128;
constexpr int kDefaultMouseKeyNumber = 5;

// How a stored value looks in the file, for reports about it.
QString storedText(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

const char *statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError: return "no error";
    case QSettings::AccessError: return "access error";
    case QSettings::FormatError: return "format error";
    }
    return "unknown error";
}

} // namespace

KConfigCommon *KConfigCommon::instance()
{
    static KConfigCommon store(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                               QLocale::system());
    return &store;
}

KConfigCommon::KConfigCommon(const QString &configRoot, const QLocale &systemLocale, QObject *parent)
    : QObject(parent)
{
    m_configFolder = configRoot + QStringLiteral("/config/");
    m_appConfigPath = m_configFolder + QStringLiteral("AppConfig.ini");
    m_functionConfigPath = m_configFolder + QStringLiteral("DeviceFunction.ini");
    if (!QDir().mkpath(m_configFolder))
        qCWarning(lcSettings).noquote() << "[KConfigCommon] cannot create the configuration folder" << m_configFolder
                                        << "- settings are kept for this run only";

    const bool appConfigExisted = QFile::exists(m_appConfigPath);
    m_appSettings = openChecked(m_appConfigPath);
    // The language follows the system at every start; a choice made in the
    // interface lasts until the next start.
    m_appSettings->setValue(kLanguage, systemLocale.language() == QLocale::Chinese ? QStringLiteral("zh")
                                                                                   : QStringLiteral("en"));
    if (!appConfigExisted) {
        m_appSettings->setValue(kBrightness, kDefaultBrightness);
        flush(m_appSettings);
    }

    const bool functionConfigExisted = QFile::exists(m_functionConfigPath);
    m_funcSettings = openChecked(m_functionConfigPath);
    if (!functionConfigExisted) {
        m_funcSettings->setValue(kMouseKeyNumber, kDefaultMouseKeyNumber);
        for (int keyType : keyTypes()) {
            m_funcSettings->setValue(getKeyStr(keyType), 0);
            emit sigKeyValueChange(keyType, 0);
        }
        flush(m_funcSettings);
    }
}

KConfigCommon::~KConfigCommon()
{
    // Written out here at the latest, with a log line if that fails.
    flush(m_funcSettings);
    flush(m_appSettings);
    delete m_funcSettings;
    delete m_appSettings;
}

// A file that cannot be parsed is set aside (never silently overwritten) and
// the defaults apply; a file that cannot be read is reported.
QSettings *KConfigCommon::openChecked(const QString &path)
{
    auto *settings = new QSettings(path, QSettings::IniFormat);
    const QSettings::Status status = settings->status();
    if (status == QSettings::NoError)
        return settings;
    qCWarning(lcSettings).noquote() << "[KConfigCommon]" << path << "unreadable (" << statusText(status)
                                    << "), using defaults";
    if (status == QSettings::FormatError) {
        delete settings;
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (QFile::rename(path, aside))
            qCWarning(lcSettings).noquote() << "[KConfigCommon] damaged file kept as" << aside;
        settings = new QSettings(path, QSettings::IniFormat);
    }
    return settings;
}

void KConfigCommon::flush(QSettings *settings)
{
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qCWarning(lcSettings).noquote() << "[KConfigCommon] cannot write" << settings->fileName() << "("
                                        << statusText(settings->status()) << ")";
}

bool KConfigCommon::readBool(QSettings *settings, const QString &key, bool defaultValue)
{
    const QVariant value = settings->value(key);
    if (!value.isValid())
        return defaultValue;
    if (value.type() == QVariant::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    qCWarning(lcSettings).noquote() << "[KConfigCommon]" << key << "is not a boolean:" << storedText(value);
    return defaultValue;
}

int KConfigCommon::readInt(QSettings *settings, const QString &key, int defaultValue)
{
    const QVariant value = settings->value(key);
    if (!value.isValid())
        return defaultValue;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (ok)
        return number;
    qCWarning(lcSettings).noquote() << "[KConfigCommon]" << key << "is not an integer:" << storedText(value);
    return defaultValue;
}

QString KConfigCommon::readString(QSettings *settings, const QString &key)
{
    // A value with commas (written by hand) reads back as a list; keep its text.
    return storedText(settings->value(key));
}

QString KConfigCommon::getAppVersion()
{
    return AppConst::kAppVersion;
}

bool KConfigCommon::setCurentKeyType(int keyType)
{
    m_curentKeyType = keyType;
    return true;
}

int KConfigCommon::getCurentKeyType()
{
    return m_curentKeyType;
}

bool KConfigCommon::isLogin()
{
    return !getNickName().isEmpty() && !getToken().isEmpty();
}

bool KConfigCommon::clearUserInfo()
{
    m_appSettings->remove(kNickname);
    m_appSettings->remove(kEmail);
    m_appSettings->remove(kToken);
    emit loginStatusChanged(false);
    return true;
}

bool KConfigCommon::setAutoSwitchIsLeft(bool isleft)
{
    m_appSettings->setValue(kIsLeft, isleft);
    return true;
}

bool KConfigCommon::getAutoSwitchIsLeft()
{
    return readBool(m_appSettings, kIsLeft, false);
}

bool KConfigCommon::setLanguage(QString language)
{
    m_appSettings->setValue(kLanguage, language);
    return true;
}

bool KConfigCommon::setAutoRun(bool flag)
{
    m_appSettings->setValue(kAutoRun, flag);
    return true;
}

bool KConfigCommon::setBrightness(int brightness)
{
    m_appSettings->setValue(kBrightness, brightness);
    return true;
}

bool KConfigCommon::setScreen(bool flag)
{
    m_appSettings->setValue(kCrossScreen, flag);
    return true;
}

bool KConfigCommon::setClipboard(bool flag)
{
    m_appSettings->setValue(kClipboard, flag);
    return true;
}

bool KConfigCommon::setLanMode(bool flag)
{
    m_appSettings->setValue(kLanMode, flag);
    return true;
}

bool KConfigCommon::setInitStatus(bool flag)
{
    m_appSettings->setValue(kInit, flag);
    return true;
}

QString KConfigCommon::getGACid()
{
    return readString(m_appSettings, kGacid);
}

QString KConfigCommon::getGAUid()
{
    return readString(m_appSettings, kGauid);
}

QString KConfigCommon::getToken()
{
    const QString stored = readString(m_appSettings, kToken);
    if (stored.isEmpty())
        return {};
    const auto plain = platform::secrets().unprotect(stored.toLatin1());
    if (!plain) {
        qCWarning(lcSettings).noquote() << "[KConfigCommon] the stored token cannot be unsealed; signed out";
        return {};
    }
    return QString::fromUtf8(*plain);
}

QString KConfigCommon::getEmail()
{
    return readString(m_appSettings, kEmail);
}

QString KConfigCommon::getNickName()
{
    return readString(m_appSettings, kNickname);
}

QString KConfigCommon::getLanguage()
{
    return readString(m_appSettings, kLanguage);
}

bool KConfigCommon::getAutoRun()
{
    return readBool(m_appSettings, kAutoRun, false);
}

int KConfigCommon::getBrightness()
{
    return readInt(m_appSettings, kBrightness, 0);
}

bool KConfigCommon::getScreenState()
{
    return readBool(m_appSettings, kCrossScreen, false);
}

bool KConfigCommon::getClipboard()
{
    return readBool(m_appSettings, kClipboard, false);
}

bool KConfigCommon::getLanMode()
{
    return readBool(m_appSettings, kLanMode, false);
}

bool KConfigCommon::getInitStatus()
{
    return readBool(m_appSettings, kInit, false);
}

void KConfigCommon::writeDefaultBindings()
{
    m_funcSettings->setValue(kMouseKeyNumber, kDefaultMouseKeyNumber);
    for (int keyType : keyTypes())
        m_funcSettings->setValue(getKeyStr(keyType), 0);
}

bool KConfigCommon::resetFunctionConfig()
{
    writeDefaultBindings();
    m_funcSettings->beginGroup(kFilePathGroup);
    m_funcSettings->remove(QString());
    m_funcSettings->endGroup();
    flush(m_funcSettings);
    emit sigKeyValueChange(-1, 0);
    return true;
}

bool KConfigCommon::setMouseKeyNumber(int number)
{
    m_funcSettings->setValue(kMouseKeyNumber, number);
    return true;
}

bool KConfigCommon::setKeyValueWithKeyType(int keyType, int value, bool broadcast)
{
    m_funcSettings->setValue(getKeyStr(keyType), value);
    if (broadcast)
        emit sigKeyValueChange(keyType, value);
    return true;
}

bool KConfigCommon::setPathByKeyType(int keyType, int fileType, QString path, bool broadcast)
{
    m_funcSettings->setValue(kFilePathGroup + QLatin1Char('/') + getKeyStr(keyType) + QLatin1Char('_')
                                 + getFileTypeStr(fileType),
                             path);
    if (broadcast)
        emit sigPathValueChange(keyType, fileType, path);
    return true;
}

int KConfigCommon::getMouseKeyNumber()
{
    return readInt(m_funcSettings, kMouseKeyNumber, 0);
}

int KConfigCommon::getValueByKeyType(int keyType)
{
    return readInt(m_funcSettings, getKeyStr(keyType), 0);
}

QString KConfigCommon::getPathByKeyType(int keyType, int fileType)
{
    return readString(m_funcSettings, kFilePathGroup + QLatin1Char('/') + getKeyStr(keyType) + QLatin1Char('_')
                                          + getFileTypeStr(fileType));
}

void KConfigCommon::setNickName(const QString &nickname)
{
    m_appSettings->setValue(kNickname, nickname);
}

void KConfigCommon::setToken(const QString &token)
{
    if (token.isEmpty()) {
        m_appSettings->setValue(kToken, QString());
        return;
    }
    const QByteArray sealed = platform::secrets().protect(token.toUtf8());
    if (sealed.isEmpty()) {
        // Never fall back to storing the token in clear.
        qCWarning(lcSettings).noquote() << "[KConfigCommon] no key to protect the token; it is not stored";
        m_appSettings->remove(kToken);
        return;
    }
    m_appSettings->setValue(kToken, QString::fromLatin1(sealed));
}

QMap<int, int> KConfigCommon::getAllKeyValue()
{
    QMap<int, int> bindings;
    for (int keyType : keyTypes())
        bindings.insert(keyType, getValueByKeyType(keyType));
    return bindings;
}

QVariant KConfigCommon::getAppValue(const QString &key, const QVariant &defaultValue)
{
    return m_appSettings->value(key, defaultValue);
}

void KConfigCommon::setAppValue(const QString &key, const QVariant &value)
{
    m_appSettings->setValue(key, value);
}

QList<int> KConfigCommon::keyTypes()
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
}

QString KConfigCommon::getKeyStr(int keyType)
{
    switch (keyType) {
    case 1: return QStringLiteral("LeftKey");
    case 2: return QStringLiteral("RightKey");
    case 3: return QStringLiteral("MiddleKey");
    case 4: return QStringLiteral("WheelUpKey");
    case 5: return QStringLiteral("WheelDownKey");
    case 6: return QStringLiteral("SideWheelUpKey");
    case 7: return QStringLiteral("SideWheelDownKey");
    case 8: return QStringLiteral("ForwardKey");
    case 9: return QStringLiteral("BackKey");
    case 16: return QStringLiteral("Key_Back");
    case 17: return QStringLiteral("Key_Forward");
    case 18: return QStringLiteral("Key_Home");
    case 19: return QStringLiteral("Key_Mail");
    case 20: return QStringLiteral("Key_Music");
    case 21: return QStringLiteral("Key_PlayPause");
    case 22: return QStringLiteral("KeyStop");
    case 23: return QStringLiteral("Key_PrevTrack");
    case 24: return QStringLiteral("Key_NextTrack");
    case 25: return QStringLiteral("Key_VolumeDown");
    case 26: return QStringLiteral("Key_VolumeUp");
    case 27: return QStringLiteral("Key_Mute");
    default:
        qCDebug(lcSettings) << "Error: getKeyStr 发生错误" << keyType;
        return QString();
    }
}

QString KConfigCommon::getFileTypeStr(int fileType)
{
    switch (fileType) {
    case 1: return QStringLiteral("Sound");
    case 2: return QStringLiteral("Program");
    case 3: return QStringLiteral("File");
    case 4: return QStringLiteral("Folder");
    default: return QString();
    }
}
