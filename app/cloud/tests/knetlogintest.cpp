// Log-in: where the token and nickname of the reply go, what a refused or
// unreadable reply leaves behind, and the sign-in status signal.

#include "app/cloud/tests/cloudtestsupport.h"
#include "app/cloud/tests/fakeaccountservice.h"
#include "app/cloud/knetlogin.h"

#include <QSignalSpy>

class KNetLoginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void storesTokenSealed();
    void repliesThatDoNotSignIn_data();
    void repliesThatDoNotSignIn();
    void logoutClearsAccount();

private:
    QList<QVariant> login();

    CloudTestEnvironment m_env;
    FakeAccountService m_fake;
};

void KNetLoginTest::initTestCase()
{
    QVERIFY(m_fake.listen());
    QVERIFY(CloudTestEnvironment::useService(m_fake.baseUrl()));
}

void KNetLoginTest::init()
{
    KConfigCommon::instance()->clearUserInfo();
}

QList<QVariant> KNetLoginTest::login()
{
    KNetLogin request;
    QSignalSpy spy(&request, &KNetBase::sigRequestFinished);
    request.login(QStringLiteral("ann@example.com"), QStringLiteral("secret12"));
    if (!spy.wait(10000))
        return {};
    return spy.takeFirst();
}

void KNetLoginTest::storesTokenSealed()
{
    const QByteArray token = "Zm9v-YmFy_" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    m_fake.setReply({200, {{"Authorization", token}}, R"({"code":0,"msg":"ok","data":{"nickname":"Ann 张"}})", false});
    KConfigCommon *config = KConfigCommon::instance();
    QSignalSpy status(config, &KConfigCommon::loginStatusChanged);

    const auto result = login();
    QCOMPARE(result.value(0).toInt(), 0);
    QCOMPARE(result.value(1).toString(), QStringLiteral("Successful"));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toBool(), true);
    QVERIFY(config->isLogin());
    QCOMPARE(config->getToken(), QString::fromUtf8(token));
    QCOMPARE(config->getNickName(), QStringLiteral("Ann 张"));

    const QByteArray ini = CloudTestEnvironment::appConfigText();
    QVERIFY2(ini.contains("token="), ini.constData());
    QVERIFY2(!ini.contains(token), ini.constData());
}

void KNetLoginTest::repliesThatDoNotSignIn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("replacesAccount"); // a readable reply replaces the stored account

    QTest::newRow("wrong password, no data") << 200 << QByteArray() << QByteArray(R"({"code":10003,"msg":"x"})") << 10003 << true;
    QTest::newRow("success without token header") << 200 << QByteArray() << QByteArray(R"({"code":0,"data":{"nickname":"Ann"}})") << 0 << true;
    QTest::newRow("token without nickname") << 200 << QByteArray("tok") << QByteArray(R"({"code":0,"data":{}})") << 0 << true;
    QTest::newRow("data not an object") << 200 << QByteArray("tok") << QByteArray(R"({"code":0,"data":"Ann"})") << 0 << true;
    QTest::newRow("not json") << 200 << QByteArray("tok") << QByteArray("nope") << -1 << false;
    QTest::newRow("http error") << 502 << QByteArray("tok") << QByteArray(R"({"code":0,"data":{"nickname":"Ann"}})") << -1 << false;
}

void KNetLoginTest::repliesThatDoNotSignIn()
{
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(bool, replacesAccount);
    KConfigCommon *config = KConfigCommon::instance();
    config->setNickName(QStringLiteral("Before"));
    config->setToken(QStringLiteral("before-token"));

    FakeAccountService::Reply reply{status, {}, body, false};
    if (!header.isEmpty())
        reply.headers.append({"Authorization", header});
    m_fake.setReply(reply);
    QSignalSpy loginStatus(config, &KConfigCommon::loginStatusChanged);

    const auto result = login();
    QCOMPARE(result.value(0).toInt(), code);
    QCOMPARE(result.value(1).toString(), KNetBase::messageForCode(code));
    QVERIFY(!config->isLogin() || !replacesAccount);
    if (replacesAccount) {
        QCOMPARE(loginStatus.size(), 1);
        QCOMPARE(loginStatus[0][0].toBool(), false); // the store's state: not signed in
        QCOMPARE(config->getToken(), QString::fromUtf8(header));
    } else {
        QCOMPARE(loginStatus.size(), 0);
        QCOMPARE(config->getToken(), QStringLiteral("before-token"));
        QCOMPARE(config->getNickName(), QStringLiteral("Before"));
    }
}

void KNetLoginTest::logoutClearsAccount()
{
    m_fake.setReply({200, {{"Authorization", "tok-logout"}}, R"({"code":0,"data":{"nickname":"Ann"}})", false});
    QCOMPARE(login().value(0).toInt(), 0);
    KConfigCommon *config = KConfigCommon::instance();
    QVERIFY(config->isLogin());
    QSignalSpy status(config, &KConfigCommon::loginStatusChanged);
    QVERIFY(config->clearUserInfo());
    QCOMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toBool(), false);
    QVERIFY(!config->isLogin());
    QVERIFY(config->getToken().isEmpty());
    QVERIFY(!CloudTestEnvironment::appConfigText().contains("token="));
}

QTEST_GUILESS_MAIN(KNetLoginTest)
#include "knetlogintest.moc"
