// Update check: what reaches sigReturnVersion and what sigRequestFinished
// carries in every case.

#include "app/cloud/tests/cloudtestsupport.h"
#include "app/cloud/tests/fakeaccountservice.h"
#include "app/cloud/kupdater.h"

#include <QSignalSpy>

class KUpdaterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replies_data();
    void replies();
    void withoutNetwork();

private:
    CloudTestEnvironment m_env;
    FakeAccountService m_fake;
};

void KUpdaterTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZB310ADriver"));
    QVERIFY(m_fake.listen());
    QVERIFY(CloudTestEnvironment::useService(m_fake.baseUrl()));
}

void KUpdaterTest::replies_data()
{
    QTest::addColumn<FakeAccountService::Reply>("reply");
    QTest::addColumn<QStringList>("version"); // empty: no sigReturnVersion
    QTest::addColumn<QString>("msg");

    QTest::newRow("new version") << FakeAccountService::Reply{200, {}, R"({"code":0,"msg":"ok","data":{"version":"1.0.4","downloadUrl":"https://dl.example.com/zb.tar.gz"}})", false}
                                 << QStringList{"1.0.4", "https://dl.example.com/zb.tar.gz"} << "ok";
    QTest::newRow("empty data") << FakeAccountService::Reply{200, {}, R"({"code":0,"msg":"nothing","data":{}})", false}
                                << QStringList() << "nothing";
    QTest::newRow("no data") << FakeAccountService::Reply{200, {}, R"({"code":10026,"msg":"bad"})", false}
                             << QStringList() << "bad";
    QTest::newRow("http error") << FakeAccountService::Reply{500, {}, R"({"code":0,"msg":"ok","data":{"version":"9"}})", false}
                                << QStringList() << "";
    QTest::newRow("dropped") << FakeAccountService::Reply{200, {}, {}, true} << QStringList() << "";
    QTest::newRow("not json") << FakeAccountService::Reply{200, {}, "oops", false} << QStringList() << "";
    QTest::newRow("file url") << FakeAccountService::Reply{200, {}, R"({"msg":"ok","data":{"version":"2","downloadUrl":"file:///bin/sh"}})", false}
                              << QStringList() << "ok";
    QTest::newRow("script url") << FakeAccountService::Reply{200, {}, R"x({"msg":"ok","data":{"version":"2","downloadUrl":"javascript:alert(1)"}})x", false}
                                << QStringList() << "ok";
    QTest::newRow("no version") << FakeAccountService::Reply{200, {}, R"({"msg":"ok","data":{"downloadUrl":"https://dl.example.com"}})", false}
                                << QStringList() << "ok";
}

void KUpdaterTest::replies()
{
    QFETCH(FakeAccountService::Reply, reply);
    QFETCH(QStringList, version);
    QFETCH(QString, msg);
    m_fake.setReply(reply);
    m_fake.requests.clear();
    KUpdater updater;
    QSignalSpy versions(&updater, &KUpdater::sigReturnVersion);
    QSignalSpy finished(&updater, &KNetBase::sigRequestFinished);
    // The version report, when there is one, comes before the completion.
    bool versionFirst = true;
    connect(&updater, &KNetBase::sigRequestFinished, this, [&] { versionFirst = versionFirst && (version.isEmpty() || versions.size() == 1); });
    updater.getSoftwareVersion();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), -1);
    QCOMPARE(finished[0][1].toString(), msg);
    QVERIFY(versionFirst);
    if (version.isEmpty()) {
        QCOMPARE(versions.size(), 0);
    } else {
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0][0].toString(), version[0]);
        QCOMPARE(versions[0][1].toString(), version[1]);
    }
    // Qt sends a request once more when the connection closed without any answer.
    QVERIFY(!m_fake.requests.isEmpty());
    for (const auto &sent : qAsConst(m_fake.requests))
        QCOMPARE(sent.body, QByteArray(R"({"versionType":"ZB310ADriver"})"));
}

void KUpdaterTest::withoutNetwork()
{
    QHostInfo failed;
    failed.setError(QHostInfo::HostNotFound);
    KNetCommon::instance()->onLookupHost(failed);
    KUpdater updater;
    QSignalSpy versions(&updater, &KUpdater::sigReturnVersion);
    QSignalSpy finished(&updater, &KNetBase::sigRequestFinished);
    updater.getSoftwareVersion();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), -1);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("Not connected to the network"));
    QCOMPARE(versions.size(), 0);
}

QTEST_GUILESS_MAIN(KUpdaterTest)
#include "kupdatertest.moc"
