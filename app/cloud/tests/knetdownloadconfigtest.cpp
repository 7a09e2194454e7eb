// Configuration upload and download: the 21-key content, what a download
// stores and signals, and downloads that must store nothing.

#include "app/cloud/tests/cloudtestsupport.h"
#include "app/cloud/tests/fakeaccountservice.h"
#include "app/cloud/knetdownloadconfig.h"
#include "app/cloud/knetuploadconfig.h"

#include <QJsonDocument>
#include <QSignalSpy>

class KNetDownloadConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void uploadCarriesAll21Keys();
    void downloadStores_data();
    void downloadStores();

private:
    CloudTestEnvironment m_env;
    FakeAccountService m_fake;
};

void KNetDownloadConfigTest::initTestCase()
{
    QVERIFY(m_fake.listen());
    QVERIFY(CloudTestEnvironment::useService(m_fake.baseUrl()));
}

void KNetDownloadConfigTest::init()
{
    m_fake.requests.clear();
    for (int keyType : KConfigCommon::keyTypes())
        KConfigCommon::instance()->setKeyValueWithKeyType(keyType, 100 + keyType, false);
}

void KNetDownloadConfigTest::uploadCarriesAll21Keys()
{
    KConfigCommon::instance()->setKeyValueWithKeyType(3, 0, false);
    m_fake.setReply(R"({"code":0})");
    KNetUploadConfig upload;
    QSignalSpy spy(&upload, &KNetBase::sigRequestFinished);
    upload.uploadCurrentConfig();
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy[0][0].toInt(), 0);

    QCOMPARE(m_fake.requests.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(m_fake.requests[0].body).object();
    QCOMPARE(body.value("filePath").toString(QStringLiteral("absent")), QString());
    QCOMPARE(body.value("configType").toString(), QStringLiteral("VelkoDeskSuite"));
    const QString contentText = body.value("configContent").toString();
    QVERIFY(!contentText.contains(QLatin1Char(' ')));
    const QJsonObject content = QJsonDocument::fromJson(contentText.toUtf8()).object();
    QStringList expectedKeys;
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27})
        expectedKeys << QString::number(k);
    QStringList keys = content.keys();
    std::sort(keys.begin(), keys.end());
    std::sort(expectedKeys.begin(), expectedKeys.end());
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(content.value("3").toInt(-1), 0);
    QCOMPARE(content.value("27").toInt(-1), 127);
    QVERIFY(content.value("1").isDouble()); // numbers, not text
}

void KNetDownloadConfigTest::downloadStores_data()
{
    QTest::addColumn<bool>("sync");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("key20"); // key type 20 afterwards

    const QByteArray full = R"({"code":0,"data":{"configContent":"{\"1\":1,\"2\":2,\"3\":3,\"4\":4,\"5\":5,\"6\":6,\"7\":7,\"8\":8,\"9\":9,\"16\":16,\"17\":17,\"18\":18,\"19\":19,\"20\":20,\"21\":21,\"22\":22,\"23\":23,\"24\":24,\"25\":25,\"26\":26,\"27\":27}"}})";
    QTest::newRow("sync") << true << full << 0 << true << 20;
    QTest::newRow("no sync") << false << full << 0 << false << 120;
    QTest::newRow("lacks key 20") << true << QByteArray(R"({"code":0,"data":{"configContent":"{\"1\":1,\"27\":27}"}})") << 0 << true << 0;
    QTest::newRow("content not json") << true << QByteArray(R"({"code":0,"data":{"configContent":"{1:"}})") << 0 << false << 120;
    QTest::newRow("content array") << true << QByteArray(R"({"code":0,"data":{"configContent":"[1,2]"}})") << 0 << false << 120;
    QTest::newRow("content an object, not text") << true << QByteArray(R"({"code":0,"data":{"configContent":{"20":5}}})") << 0 << false << 120;
    QTest::newRow("empty data") << true << QByteArray(R"({"code":0,"data":{}})") << 0 << false << 120;
    QTest::newRow("nothing stored on the service") << true << QByteArray(R"({"code":1,"msg":"none","data":{}})") << 1 << false << 120;
    QTest::newRow("body not json") << true << QByteArray("<html/>") << -1 << false << 120;
}

void KNetDownloadConfigTest::downloadStores()
{
    QFETCH(bool, sync);
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QFETCH(bool, stored);
    QFETCH(int, key20);
    m_fake.setReply(reply);
    KConfigCommon *config = KConfigCommon::instance();
    QSignalSpy changes(config, &KConfigCommon::sigKeyValueChange);
    KNetDownloadConfig download;
    QSignalSpy spy(&download, &KNetBase::sigRequestFinished);
    download.downloadConfig(sync);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy[0][0].toInt(), code);
    QCOMPARE(spy[0][1].toString(), KNetBase::messageForCode(code));

    QCOMPARE(config->getValueByKeyType(20), key20);
    if (stored) {
        QCOMPARE(changes.size(), 1); // one reload for all, no signal per key
        QCOMPARE(changes[0][0].toInt(), -1);
        QCOMPARE(changes[0][1].toInt(), 0);
        QCOMPARE(config->getValueByKeyType(1), 1);
        QCOMPARE(config->getValueByKeyType(27), 27);
    } else {
        QCOMPARE(changes.size(), 0);
        QCOMPARE(config->getValueByKeyType(1), 101);
    }
}

QTEST_GUILESS_MAIN(KNetDownloadConfigTest)
#include "knetdownloadconfigtest.moc"
