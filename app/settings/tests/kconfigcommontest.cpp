#include "app/settings/kconfigcommon.h"
#include "platform/services.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class KConfigCommonTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    std::unique_ptr<KConfigCommon> open(QLocale::Language language = QLocale::English)
    {
        return std::make_unique<KConfigCommon>(m_dir->path(), QLocale(language));
    }
    QString appIni() const { return m_dir->path() + "/config/AppConfig.ini"; }
    QString funcIni() const { return m_dir->path() + "/config/DeviceFunction.ini"; }
    void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void initTestCase() { platform::Services::install(platform::Services::simulatedProfile()); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void firstStartCreatesBothFiles_data()
    {
        QTest::addColumn<QLocale::Language>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("chinese system") << QLocale::Chinese << "zh";
        QTest::newRow("english system") << QLocale::English << "en";
        QTest::newRow("german system") << QLocale::German << "en";
    }
    void firstStartCreatesBothFiles()
    {
        QFETCH(QLocale::Language, locale);
        QFETCH(QString, language);
        auto store = open(locale);

        // Both files are on disk at once, not only after the event loop ran.
        QSettings app(appIni(), QSettings::IniFormat);
        QCOMPARE(app.value("brightness").toInt(), 128);
        QSettings func(funcIni(), QSettings::IniFormat);
        QCOMPARE(func.value("MouseKeyNumber").toInt(), 5);
        QCOMPARE(func.childKeys().size(), 22); // MouseKeyNumber + 21 buttons
        for (int keyType : KConfigCommon::keyTypes())
            QCOMPARE(func.value(KConfigCommon::getKeyStr(keyType), -1).toInt(), 0);

        QCOMPARE(store->getLanguage(), language);
        QCOMPARE(store->getBrightness(), 128);
        QCOMPARE(store->getMouseKeyNumber(), 5);
        QCOMPARE(store->getAppVersion(), QString("1.0.3"));
    }

    void languageFollowsSystemAtEveryStart()
    {
        {
            auto store = open(QLocale::Chinese);
            store->setLanguage("en");
            QCOMPARE(store->getLanguage(), QString("en"));
        }
        QCOMPARE(open(QLocale::Chinese)->getLanguage(), QString("zh"));
    }

    void existingFilesAreKept()
    {
        {
            auto store = open();
            store->setBrightness(40);
            store->setKeyValueWithKeyType(9, 2);
        }
        auto store = open();
        QCOMPARE(store->getBrightness(), 40);
        QCOMPARE(store->getValueByKeyType(9), 2);
    }

    void bindingBroadcast_data()
    {
        QTest::addColumn<bool>("broadcast");
        QTest::newRow("silent") << false;
        QTest::newRow("broadcast") << true;
    }
    void bindingBroadcast()
    {
        QFETCH(bool, broadcast);
        auto store = open();
        QSignalSpy spy(store.get(), &KConfigCommon::sigKeyValueChange);
        QVERIFY(store->setKeyValueWithKeyType(3, 2, broadcast));
        QCOMPARE(store->getValueByKeyType(3), 2);
        QCOMPARE(spy.size(), broadcast ? 1 : 0);
        if (broadcast)
            QCOMPARE(spy.first(), (QVariantList{3, 2}));
        QCOMPARE(store->getAllKeyValue().value(3), 2);
        QCOMPARE(store->getAllKeyValue().size(), 21);
    }

    void functionPaths()
    {
        auto store = open();
        QSignalSpy spy(store.get(), &KConfigCommon::sigPathValueChange);
        QCOMPARE(store->getPathByKeyType(1, 2), QString());
        store->setPathByKeyType(1, 2, "/usr/bin/gedit");
        QCOMPARE(store->getPathByKeyType(1, 2), QString("/usr/bin/gedit"));
        QCOMPARE(store->getPathByKeyType(1, 3), QString());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first(), (QVariantList{1, 2, QString("/usr/bin/gedit")}));
        store.reset();
        QSettings func(funcIni(), QSettings::IniFormat);
        QCOMPARE(func.value("FilePath/LeftKey_Program").toString(), QString("/usr/bin/gedit"));
    }

    void resetFunctionConfig()
    {
        auto store = open();
        store->setKeyValueWithKeyType(2, 24);
        store->setMouseKeyNumber(7);
        store->setPathByKeyType(9, 1, "/tmp/a.wav");
        store->setScreen(true);
        QSignalSpy spy(store.get(), &KConfigCommon::sigKeyValueChange);

        QVERIFY(store->resetFunctionConfig());

        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first(), (QVariantList{-1, 0}));
        QCOMPARE(store->getValueByKeyType(2), 0);
        QCOMPARE(store->getMouseKeyNumber(), 5);
        QCOMPARE(store->getPathByKeyType(9, 1), QString());
        QVERIFY(store->getScreenState());
        // Written out at once.
        QSettings func(funcIni(), QSettings::IniFormat);
        QCOMPARE(func.value("RightKey").toInt(), 0);
        QVERIFY(func.childGroups().isEmpty());
    }

    void loginState_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("both") << "ann" << "tok-123" << true;
        QTest::newRow("nickname only") << "ann" << "" << false;
        QTest::newRow("token only") << "" << "tok-123" << false;
        QTest::newRow("neither") << "" << "" << false;
    }
    void loginState()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, token);
        QFETCH(bool, loggedIn);
        auto store = open();
        store->setNickName(nickname);
        store->setToken(token);
        QCOMPARE(store->isLogin(), loggedIn);
    }

    void tokenIsNeverStoredInClear()
    {
        const QString token = QStringLiteral("eyJhbGciOi.secret-token-value");
        {
            auto store = open();
            store->setNickName("ann");
            store->setToken(token);
            QCOMPARE(store->getToken(), token);
        }
        QFile file(appIni());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.contains("token="));
        QVERIFY(!content.contains("secret-token-value"));
        QCOMPARE(open()->getToken(), token);
    }

    void damagedTokenReadsAsLoggedOut_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("clear text") << QByteArray("plain-token");
        QTest::newRow("cut") << QByteArray("zb1:AAAA");
        QTest::newRow("other key") << QByteArray("zb1:") + QByteArray(60, 'Q');
    }
    void damagedTokenReadsAsLoggedOut()
    {
        QFETCH(QByteArray, stored);
        writeFile(appIni(), "[General]\nnickname=ann\ntoken=" + stored + "\n");
        auto store = open();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("token cannot be unsealed"));
        QCOMPARE(store->getToken(), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("token cannot be unsealed"));
        QVERIFY(!store->isLogin());
    }

    void clearUserInfo()
    {
        auto store = open();
        store->setNickName("ann");
        store->setToken("tok");
        store->setAppValue("/email", "ann@example.org");
        QSignalSpy spy(store.get(), &KConfigCommon::loginStatusChanged);
        QVERIFY(store->clearUserInfo());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toBool(), false);
        QCOMPARE(store->getNickName(), QString());
        QCOMPARE(store->getEmail(), QString());
        QCOMPARE(store->getToken(), QString());
    }

    void booleanAndIntegerSettings()
    {
        auto store = open();
        QVERIFY(store->setAutoSwitchIsLeft(true));
        QVERIFY(store->setAutoRun(true));
        QVERIFY(store->setClipboard(true));
        QVERIFY(store->setLanMode(true));
        QVERIFY(store->setInitStatus(true));
        QVERIFY(store->setBrightness());
        QVERIFY(store->getAutoSwitchIsLeft() && store->getAutoRun() && store->getClipboard()
                && store->getLanMode() && store->getInitStatus());
        QVERIFY(!store->getScreenState());
        QCOMPARE(store->getBrightness(), 128);
        QVERIFY(store->setCurentKeyType(8));
        QCOMPARE(store->getCurentKeyType(), 8);
    }

    // Hand-edited or damaged files: the program starts and uses the defaults.
    void wrongTypesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("appConfig");
        QTest::addColumn<QByteArray>("functionConfig");
        QTest::newRow("words for numbers and flags")
            << QByteArray("[General]\nbrightness=bright\nisleft=maybe\ncrossScreen=yes please\n")
            << QByteArray("[General]\nMouseKeyNumber=five\nLeftKey=copy\n");
        QTest::newRow("binary garbage")
            << QByteArray("\x00\x01\xff\xfe[[[=\n\x80\x81", 10)
            << QByteArray("\xff\xfe\x00=\x01\n", 6);
        QTest::newRow("lists where scalars belong")
            << QByteArray("[General]\nbrightness=1, 2\nisleft=true, false\n")
            << QByteArray("[General]\nMouseKeyNumber=1,2\n");
    }
    void wrongTypesReadAsDefaults()
    {
        QFETCH(QByteArray, appConfig);
        QFETCH(QByteArray, functionConfig);
        writeFile(appIni(), appConfig);
        writeFile(funcIni(), functionConfig);
        auto store = open();
        QCOMPARE(store->getBrightness(), 0);
        QVERIFY(!store->getAutoSwitchIsLeft());
        QVERIFY(!store->getScreenState());
        QCOMPARE(store->getMouseKeyNumber(), 0);
        QCOMPARE(store->getValueByKeyType(1), 0);
        QVERIFY(store->setBrightness(90));
        QCOMPARE(store->getBrightness(), 90);
    }

    void unwritableFolderStillWorks()
    {
        // The configuration root is a plain file: nothing below it can be created.
        writeFile(m_dir->path() + "/blocked", "x");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot create the configuration folder"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write .*AppConfig.ini"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write .*DeviceFunction.ini"));
        KConfigCommon store(m_dir->path() + "/blocked", QLocale(QLocale::Chinese));
        QCOMPARE(store.getLanguage(), QString("zh"));
        QVERIFY(store.setKeyValueWithKeyType(1, 2));
        QCOMPARE(store.getValueByKeyType(1), 2);
        QCOMPARE(store.getMouseKeyNumber(), 5);
    }

    void keyAndFileTypeNames_data()
    {
        QTest::addColumn<int>("keyType");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "LeftKey";
        QTest::newRow("9") << 9 << "BackKey";
        QTest::newRow("16") << 16 << "Key_Back";
        QTest::newRow("22") << 22 << "KeyStop";
        QTest::newRow("27") << 27 << "Key_Mute";
        QTest::newRow("10 has no name") << 10 << "";
        QTest::newRow("0 has no name") << 0 << "";
        QTest::newRow("28 has no name") << 28 << "";
    }
    void keyAndFileTypeNames()
    {
        QFETCH(int, keyType);
        QFETCH(QString, name);
        if (name.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("Error: getKeyStr 发生错误 %1").arg(keyType)));
        QCOMPARE(KConfigCommon::getKeyStr(keyType), name);
        QCOMPARE(KConfigCommon::getFileTypeStr(2), QString("Program"));
        QCOMPARE(KConfigCommon::getFileTypeStr(5), QString());
    }
};

QTEST_GUILESS_MAIN(KConfigCommonTest)
#include "kconfigcommontest.moc"
