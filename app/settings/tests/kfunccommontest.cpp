#include "app/settings/kfunccommon.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

class KFuncCommonTest : public QObject
{
    Q_OBJECT

private:
    // Builds a catalogue under the translation ":/language_<lang>.qm"
    // ("" for none) and removes the translation again.
    static void build(KFuncCommon &catalogue, const QString &language, bool withNotificationCenter = false)
    {
        QTranslator translator;
        if (!language.isEmpty()) {
            QVERIFY(translator.load(QStringLiteral(":/language_%1.qm").arg(language)));
            QCoreApplication::installTranslator(&translator);
        }
        catalogue.buildFuncMap(withNotificationCenter);
        QCoreApplication::removeTranslator(&translator);
    }

private slots:
    void lookups_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("en copy") << "en" << "2" << "Copy";
        QTest::newRow("en click") << "en" << "21" << "Click";
        QTest::newRow("en none") << "en" << "0" << "None";
        QTest::newRow("en speed") << "en" << "101" << "Mouse speed adjustment";
        QTest::newRow("untranslated") << "" << "63" << "Open directory";
        QTest::newRow("zh copy") << "zh" << "2" << QString::fromUtf8("复制");
        QTest::newRow("zh pause") << "zh" << "10" << QString::fromUtf8("暂停/播放");
        QTest::newRow("zh lock") << "zh" << "41" << QString::fromUtf8("锁定电脑");
        QTest::newRow("zh speed") << "zh" << "101" << QString::fromUtf8("灵敏度速度调节");
    }
    void lookups()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, name);
        KFuncCommon catalogue;
        build(catalogue, language);
        QCOMPARE(catalogue.getNameByKeyValye(code), name);
        QCOMPARE(catalogue.getKeyValueByName(name), code);
    }

    void missingEntries_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("english name in chinese catalogue") << "zh" << "Copy";
        QTest::newRow("wrong case") << "en" << "copy";
        QTest::newRow("group name is no function") << "en" << "Basic function";
    }
    void missingEntries()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        KFuncCommon catalogue;
        build(catalogue, language);
        QCOMPARE(catalogue.getKeyValueByName(name), QString());
        // Code 52 exists only in the executor; 9 is no code at all.
        QCOMPARE(catalogue.getNameByKeyValye("52"), QString());
        QCOMPARE(catalogue.getNameByKeyValye("9"), QString());
    }

    void groups_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("en") << "en"
                            << QStringList{"Advanced Function", "Basic function", "Media function",
                                           "Mouse function", "Mouse sensitivity", "Windows function"};
        QTest::newRow("zh") << "zh"
                            << QStringList{QString::fromUtf8("Windows功能"), QString::fromUtf8("基本功能"),
                                           QString::fromUtf8("媒体功能"), QString::fromUtf8("灵敏度调节"),
                                           QString::fromUtf8("高级功能"), QString::fromUtf8("鼠标功能")};
    }
    void groups()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, groups);
        KFuncCommon catalogue;
        QVERIFY(catalogue.getCommonFuncMap().isEmpty());
        build(catalogue, language);
        const QVariantMap map = catalogue.getCommonFuncMap();
        QCOMPARE(map.keys(), groups);
        int total = 0;
        for (const QVariant &group : map)
            total += group.toMap().size();
        QCOMPARE(total, 46);
        QVERIFY(catalogue.getWheelFuncMap().isEmpty());
        QVERIFY(catalogue.getBleFuncMap().isEmpty());
    }

    void notificationCenterOnlyWhereOffered_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("windowsEntries");
        QTest::newRow("without") << false << 12;
        QTest::newRow("with") << true << 13;
    }
    void notificationCenterOnlyWhereOffered()
    {
        QFETCH(bool, offered);
        QFETCH(int, windowsEntries);
        KFuncCommon catalogue;
        build(catalogue, "en", offered);
        QCOMPARE(catalogue.getCommonFuncMap().value("Windows function").toMap().size(), windowsEntries);
        QCOMPARE(catalogue.getNameByKeyValye("53").isEmpty(), !offered);
    }

    void systemChecks()
    {
        // This is no Windows system, so the catalogue built for it has no code 53.
        QVERIFY(!KFuncCommon::isWindows());
        QVERIFY(!KFuncCommon::isWin7());
        QVERIFY(!KFuncCommon::isWin10());
        QCOMPARE(KFuncCommon::is32BitCpu(), QSysInfo::currentCpuArchitecture() == "i386");
        KFuncCommon catalogue;
        catalogue.initFuncMap();
        QCOMPARE(catalogue.getNameByKeyValye("53"), QString());
    }
};

QTEST_GUILESS_MAIN(KFuncCommonTest)
#include "kfunccommontest.moc"
