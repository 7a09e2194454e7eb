#include "app/shell/appmanager.h"
#include "app/settings/kconfigcommon.h"
#include "app/shell/logfilehandler.h"
#include "app/shell/startupoptions.h"
#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class StartupTest : public QObject
{
    Q_OBJECT

private:
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        platform::Services::install(platform::Services::simulatedProfile());
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("logToFile");
        QTest::addColumn<QList<float>>("scales");
        QTest::addColumn<bool>("simulator");
        QTest::newRow("none") << QStringList{"/opt/ZB310ADriver"} << false << QList<float>{} << false;
        QTest::newRow("-d then scale: scale ignored") << QStringList{"prog", "-d", "-scale1.5"} << true
                                                      << QList<float>{} << false;
        QTest::newRow("scale then -d") << QStringList{"prog", "-scale1.5", "-d"} << true << QList<float>{1.5f} << false;
        QTest::newRow("bare -scale") << QStringList{"prog", "-scale"} << false << QList<float>{0.0f} << false;
        QTest::newRow("not a number") << QStringList{"prog", "-scalebig"} << false << QList<float>{0.0f} << false;
        QTest::newRow("--scale2 reads e2") << QStringList{"prog", "--scale2"} << false << QList<float>{0.0f} << false;
        QTest::newRow("-D is not -d") << QStringList{"prog", "-D", "-dd", " -d"} << false << QList<float>{} << false;
        QTest::newRow("simulator") << QStringList{"prog", "-simulator", "-d"} << true << QList<float>{} << true;
        QTest::newRow("simulator after -d is ignored") << QStringList{"prog", "-d", "-simulator"} << true
                                                       << QList<float>{} << false;
        QTest::newRow("two scales") << QStringList{"prog", "-scale2", "-scale0.65"} << false
                                    << QList<float>{2.0f, 0.65f} << false;
    }
    void options()
    {
        QFETCH(bool, simulator);
        QFETCH(QStringList, arguments);
        QFETCH(bool, logToFile);
        QFETCH(QList<float>, scales);
        const StartupOptions options = StartupOptions::parse(arguments);
        QCOMPARE(options.logToFile, logToFile);
        QCOMPARE(options.scales, scales);
        QCOMPARE(options.simulator, simulator);
    }

    void logLineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("2026-12-16 10:59:59: hello 你好\n");
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray("2026-12-16 10:59:59: hello 你好\n");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("2026-12-16 10:59:59: Warning: hello 你好\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("2026-12-16 10:59:59: Critical: hello 你好\n");
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("2026-12-16 10:59:59: Fatal: hello 你好\n");
    }
    void logLineFormat()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        const QString logDir = dir.path() + "/Log";
        const QDateTime at(QDate(2026, 12, 16), QTime(10, 59, 59));
        LogFile::writeLine(logDir, at, QtMsgType(type), QString::fromUtf8("hello 你好"));
        LogFile::writeLine(logDir, at, QtMsgType(type), QString::fromUtf8("hello 你好"));
        QCOMPARE(LogFile::fileName(logDir, at), logDir + "/2026_12_16_10.txt");
        QCOMPARE(readAll(logDir + "/2026_12_16_10.txt"), line + line);
    }

    void eachHourHasItsFile()
    {
        QTemporaryDir dir;
        const QString logDir = dir.path() + "/Log";
        LogFile::writeLine(logDir, QDateTime(QDate(2026, 12, 16), QTime(10, 59, 59)), QtDebugMsg, "a");
        LogFile::writeLine(logDir, QDateTime(QDate(2026, 12, 16), QTime(11, 0, 0)), QtDebugMsg, "b");
        QCOMPARE(readAll(logDir + "/2026_12_16_10.txt"), QByteArray("2026-12-16 10:59:59: a\n"));
        QCOMPARE(readAll(logDir + "/2026_12_16_11.txt"), QByteArray("2026-12-16 11:00:00: b\n"));

        // A deleted folder comes back with the next message.
        QVERIFY(QDir(logDir).removeRecursively());
        LogFile::writeLine(logDir, QDateTime(QDate(2026, 12, 16), QTime(11, 0, 1)), QtDebugMsg, "c");
        QCOMPARE(readAll(logDir + "/2026_12_16_11.txt"), QByteArray("2026-12-16 11:00:01: c\n"));
    }

    void unopenableFileDropsTheMessage()
    {
        QTemporaryDir dir;
        const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
        // The hour's "file" is a folder: the message is dropped, nothing breaks.
        QVERIFY(QDir().mkpath(LogFile::fileName(dir.path(), at)));
        LogFile::writeLine(dir.path(), at, QtWarningMsg, "lost");
        QVERIFY(QFileInfo(LogFile::fileName(dir.path(), at)).isDir());
    }

    void managerStartsWithoutFontAndTranslation()
    {
        // This test links no resources: both failure paths must be logged and
        // the start goes on, with the catalogue built untranslated.
        AppManager *manager = AppManager::instance();
        QTest::ignoreMessage(QtDebugMsg, "error : addApplicationFont ://SOURCEHANSANSCN-NORMAL_0.ttf");
        QTest::ignoreMessage(QtDebugMsg, "[Error]: Load Language Failed!");
        QTest::ignoreMessage(QtDebugMsg, "[INFO] Load Language: false");
        QVERIFY(manager->init());
        QCOMPARE(manager->funcCommon()->getKeyValueByName("Copy"), QString("2"));
        QCOMPARE(QCoreApplication::applicationVersion(), QString("1.0.3"));
        QCOMPARE(QCoreApplication::organizationName(), QString("Velko"));
        // The store was created before the organisation name was set.
        QVERIFY(!KConfigCommon::instance()->appConfigPath().contains("Velko"));

        // The account requests are creatable from the interface.
        QQmlEngine engine;
        for (const char *type : {"KNetLogin", "KNetRegister", "KNetUpdatePwd", "KNetForgotSendEmail",
                                 "KNetForgotVerifyCode", "KNetForgotNewPwd", "KNetUploadConfig",
                                 "KNetDownloadConfig"}) {
            QQmlComponent component(&engine);
            component.setData(QByteArray("import k.tools 1.0\n") + type + " {}", QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->metaObject()->className(), type);
        }
    }

    void secondStartMessage()
    {
        AppManager *manager = AppManager::instance();
        QSignalSpy spy(manager->uiManager(), &UIManager::sigSetWindowStatus);
        QTest::ignoreMessage(QtInfoMsg, "[Info] 同名程序启动发来消息 ZB310ADriver1.0.3");
        manager->messageReceived("ZB310ADriver1.0.3");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toBool(), true);
    }

    void cleanupTestCase()
    {
        // End as the program does: the event loop's end releases the
        // interface while the application object still exists.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
    }
};

QTEST_MAIN(StartupTest)
#include "startuptest.moc"
