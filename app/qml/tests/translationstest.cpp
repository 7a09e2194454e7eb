#include <QFile>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

// The compiled translations the program loads, and the Linguist sources they
// come from.
class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void chinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("catalogue group") << "KFuncCommon" << "Windows function" << QString::fromUtf8("Windows功能");
        QTest::newRow("catalogue entry") << "KFuncCommon" << "Display/hide notification"
                                         << QString::fromUtf8("显示/隐藏通知");
        QTest::newRow("result code") << "KNetBase" << "Mailbox or password error"
                                     << QString::fromUtf8("邮箱或密码错误");
        QTest::newRow("pairing") << "MCPairMutiThreadWork" << "Not detected equipment"
                                 << QString::fromUtf8("未检测到设备");
        QTest::newRow("device data") << "FDeviceControl" << "Updated successed" << QString::fromUtf8("更新成功");
        QTest::newRow("switching") << "FSwitchFunction" << "Switch succeeded" << QString::fromUtf8("切换成功");
    }
    void chinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        QTranslator zh;
        QVERIFY(zh.load(":/language_zh.qm"));
        QCOMPARE(zh.translate(qPrintable(context), qPrintable(source)), chinese);
        QTranslator en;
        QVERIFY(en.load(":/language_en.qm"));
        QCOMPARE(en.translate(qPrintable(context), qPrintable(source)), source);
    }

    // A text added to the code and picked up by lupdate must be translated
    // before it ships: no unfinished or empty entries.
    void everyTextTranslated_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("zh") << QStringLiteral(ZB310A_TS_DIR "/language_zh.ts");
        QTest::newRow("en") << QStringLiteral(ZB310A_TS_DIR "/language_en.ts");
    }
    void everyTextTranslated()
    {
        QFETCH(QString, file);
        QFile ts(file);
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&ts);
        int messages = 0;
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const QString type = xml.attributes().value("type").toString();
                const QString text = xml.readElementText();
                QVERIFY2(type.isEmpty() && !text.isEmpty(), qPrintable("untranslated: " + source));
                ++messages;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(messages > 0);
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "translationstest.moc"
