// The whole account flow of the program against the reference service
// (zb310a-account-server) on loopback: register, log in, configuration upload
// and download, password change, the three forgotten-password steps, the update
// check, log-out, and the service's refusals arriving as their texts.

#include "app/cloud/tests/accountserverprocess.h"
#include "app/cloud/tests/cloudtestsupport.h"

#include "app/cloud/knetdownloadconfig.h"
#include "app/cloud/knetforgotnewpwd.h"
#include "app/cloud/knetforgotsendemail.h"
#include "app/cloud/knetforgotverifycode.h"
#include "app/cloud/knetlogin.h"
#include "app/cloud/knetregister.h"
#include "app/cloud/knetupdatepwd.h"
#include "app/cloud/knetuploadconfig.h"
#include "app/cloud/kupdater.h"

#include <QSignalSpy>
#include <QSslConfiguration>

class AccountFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void registerAndLogin();
    void configurationRoundTrip();
    void changePassword();
    void forgottenPassword();
    void updateCheck();
    void logout();
    void refusalsArriveAsTexts();
    void httpsWithTrustedCertificate();

private:
    // Runs one request and returns (code, text).
    template<typename Request, typename Start>
    QPair<int, QString> run(Start start)
    {
        Request request;
        QSignalSpy spy(&request, &KNetBase::sigRequestFinished);
        start(request);
        if (spy.isEmpty() && !spy.wait(20000))
            return {-999, QStringLiteral("no reply")};
        return {spy[0][0].toInt(), spy[0][1].toString()};
    }
    bool loginAs(const QString &email, const QString &password)
    {
        return run<KNetLogin>([&](KNetLogin &r) { r.login(email, password); }).first == 0;
    }

    CloudTestEnvironment m_env;
    AccountServerProcess m_server;
    const QString m_email = QStringLiteral("ann@example.com");
    QString m_password = QStringLiteral("secret12");
};

void AccountFlowTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZB310ADriver"));
    QVERIFY(m_server.start());
    QVERIFY(CloudTestEnvironment::useService(m_server.baseUrl()));
}

void AccountFlowTest::registerAndLogin()
{
    using Result = QPair<int, QString>;
    QCOMPARE((run<KNetRegister>([&](KNetRegister &r) { r.registerUser("Ann", m_email, m_password, m_password); })),
             Result(0, "Successful"));
    QCOMPARE((run<KNetRegister>([&](KNetRegister &r) { r.registerUser("Ann2", m_email, "other123", "other123"); })),
             Result(10006, "This mailbox has already been registered. Please register again with another mailbox"));

    KConfigCommon *config = KConfigCommon::instance();
    QSignalSpy status(config, &KConfigCommon::loginStatusChanged);
    QCOMPARE((run<KNetLogin>([&](KNetLogin &r) { r.login(m_email, "wrong-pw"); })), Result(10003, "Mailbox or password error"));
    QVERIFY(!config->isLogin());
    QCOMPARE((run<KNetLogin>([&](KNetLogin &r) { r.login(m_email, m_password); })), Result(0, "Successful"));
    QCOMPARE(status.size(), 2);
    QCOMPARE(status[0][0].toBool(), false);
    QCOMPARE(status[1][0].toBool(), true);
    QVERIFY(config->isLogin());
    QCOMPARE(config->getNickName(), QStringLiteral("Ann"));
    const QString token = config->getToken();
    QCOMPARE(token.size(), 43);
    const QByteArray ini = CloudTestEnvironment::appConfigText();
    QVERIFY(ini.contains("token="));
    QVERIFY(!ini.contains(token.toUtf8()));
}

void AccountFlowTest::configurationRoundTrip()
{
    KConfigCommon *config = KConfigCommon::instance();
    QVERIFY(config->isLogin());
    QMap<int, int> uploaded;
    for (int keyType : KConfigCommon::keyTypes()) {
        config->setKeyValueWithKeyType(keyType, keyType * 2, false);
        uploaded.insert(keyType, keyType * 2);
    }
    QCOMPARE(run<KNetUploadConfig>([](KNetUploadConfig &r) { r.uploadCurrentConfig(); }).first, 0);

    for (int keyType : KConfigCommon::keyTypes())
        config->setKeyValueWithKeyType(keyType, 0, false);
    QCOMPARE(run<KNetDownloadConfig>([](KNetDownloadConfig &r) { r.downloadConfig(false); }).first, 0);
    QCOMPARE(config->getValueByKeyType(9), 0);
    QSignalSpy reload(config, &KConfigCommon::sigKeyValueChange);
    QCOMPARE(run<KNetDownloadConfig>([](KNetDownloadConfig &r) { r.downloadConfig(true); }).first, 0);
    QCOMPARE(config->getAllKeyValue(), uploaded);
    QCOMPARE(reload.size(), 1);
}

void AccountFlowTest::changePassword()
{
    using Result = QPair<int, QString>;
    QCOMPARE((run<KNetUpdatePwd>([&](KNetUpdatePwd &r) { r.updatePwd("not-mine", "newpass1"); })), Result(10012, "Old password error"));
    QCOMPARE((run<KNetUpdatePwd>([&](KNetUpdatePwd &r) { r.updatePwd(m_password, m_password); })),
             Result(10007, "The old and new passwords are the same."));
    QCOMPARE((run<KNetUpdatePwd>([&](KNetUpdatePwd &r) { r.updatePwd(m_password, "newpass1"); })), Result(0, "Successful"));
    QVERIFY(!loginAs(m_email, m_password));
    m_password = QStringLiteral("newpass1");
    QVERIFY(loginAs(m_email, m_password));

    // Without a token the service refuses the change.
    const QString token = KConfigCommon::instance()->getToken();
    KConfigCommon::instance()->setToken(QString());
    QCOMPARE((run<KNetUpdatePwd>([&](KNetUpdatePwd &r) { r.updatePwd(m_password, "newpass2"); })), Result(6, "No access rights"));
    KConfigCommon::instance()->setToken(token);
}

void AccountFlowTest::forgottenPassword()
{
    using Result = QPair<int, QString>;
    QCOMPARE((run<KNetForgotSendEmail>([&](KNetForgotSendEmail &r) { r.sendEmail("nobody@example.com"); })),
             Result(10047, "The mailbox is not registered"));
    QCOMPARE((run<KNetForgotSendEmail>([&](KNetForgotSendEmail &r) { r.sendEmail(m_email); })), Result(0, "Successful"));
    const QString code = m_server.lastMailedCode(m_email);
    QCOMPARE(code.size(), 6);
    const QString wrong = code == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");

    QCOMPARE((run<KNetForgotVerifyCode>([&](KNetForgotVerifyCode &r) { r.verify(m_email, wrong); })), Result(10017, "Verification code error"));
    QCOMPARE((run<KNetForgotVerifyCode>([&](KNetForgotVerifyCode &r) { r.verify(m_email, "12"); })),
             Result(10030, "Please input 6 digits of verification code"));
    QCOMPARE((run<KNetForgotNewPwd>([&](KNetForgotNewPwd &r) { r.setNewPwd(m_email, code, "reset123"); })).first, 10019);
    QCOMPARE((run<KNetForgotVerifyCode>([&](KNetForgotVerifyCode &r) { r.verify(m_email, code); })), Result(0, "Successful"));
    QCOMPARE((run<KNetForgotNewPwd>([&](KNetForgotNewPwd &r) { r.setNewPwd(m_email, code, "reset123"); })), Result(0, "Successful"));
    QVERIFY(!loginAs(m_email, m_password));
    m_password = QStringLiteral("reset123");
    QVERIFY(loginAs(m_email, m_password));
}

void AccountFlowTest::updateCheck()
{
    KUpdater updater;
    QSignalSpy versions(&updater, &KUpdater::sigReturnVersion);
    QSignalSpy finished(&updater, &KNetBase::sigRequestFinished);
    updater.getSoftwareVersion();
    QVERIFY(finished.wait(20000));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0][0].toString(), QStringLiteral("1.0.3"));
    QVERIFY(versions[0][1].toString().startsWith(QLatin1String("https://")));
    QCOMPARE(finished[0][0].toInt(), -1);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("Successful"));
}

void AccountFlowTest::logout()
{
    KConfigCommon *config = KConfigCommon::instance();
    QVERIFY(config->isLogin());
    QSignalSpy status(config, &KConfigCommon::loginStatusChanged);
    config->clearUserInfo();
    QCOMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toBool(), false);
    QVERIFY(config->getToken().isEmpty());
    // Logged out, the configuration requests are refused by the service.
    QCOMPARE(run<KNetUploadConfig>([](KNetUploadConfig &r) { r.uploadCurrentConfig(); }).first, 6);
    QCOMPARE(run<KNetDownloadConfig>([](KNetDownloadConfig &r) { r.downloadConfig(true); }).first, 6);
}

void AccountFlowTest::refusalsArriveAsTexts()
{
    using Result = QPair<int, QString>;
    QCOMPARE((run<KNetRegister>([&](KNetRegister &r) { r.registerUser("B", "b@example.com", "pw1", "pw2"); })),
             Result(10009, "The two passwords input are inconsistent"));
    QCOMPARE((run<KNetRegister>([&](KNetRegister &r) { r.registerUser("", "b@example.com", "pw1", "pw1"); })),
             Result(10028, "Pet name cannot be blank"));
    QCOMPARE((run<KNetRegister>([&](KNetRegister &r) { r.registerUser("B", "not-a-mailbox", "pw1", "pw1"); })),
             Result(10010, "Mailbox format error"));
    QCOMPARE((run<KNetLogin>([&](KNetLogin &r) { r.login("", "pw"); })), Result(10013, "The mailbox address cannot be blank"));
    QCOMPARE((run<KNetLogin>([&](KNetLogin &r) { r.login("' OR 1=1 --@x.io", "pw"); })), Result(10010, "Mailbox format error"));
    QCOMPARE((run<KNetLogin>([&](KNetLogin &r) { r.login("ann'--@example.com", "' OR '1'='1"); })),
             Result(10003, "Mailbox or password error"));
    QCOMPARE((run<KNetLogin>([&](KNetLogin &r) { r.login(m_email, "' OR '1'='1"); })), Result(10003, "Mailbox or password error"));
}

void AccountFlowTest::httpsWithTrustedCertificate()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("the openssl program is needed to make a test certificate");
    AccountServerProcess tlsServer;
    const QString cert = tlsServer.dir() + QStringLiteral("/cert.pem");
    const QString key = tlsServer.dir() + QStringLiteral("/key.pem");
    QProcess p;
    p.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                      "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(tlsServer.start({"--cert", cert, "--key", key}));
    QVERIFY(tlsServer.baseUrl().startsWith(QLatin1String("https://")));
    KConfigCommon::instance()->setAppValue(CloudSettings::kServerUrlKey, tlsServer.baseUrl());

    // Not trusted yet: the client refuses the connection.
    QCOMPARE(run<KNetForgotSendEmail>([&](KNetForgotSendEmail &r) { r.sendEmail(m_email); }).first, -1);

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(cert);
    QSslConfiguration::setDefaultConfiguration(ssl);
    QCOMPARE(run<KNetForgotSendEmail>([&](KNetForgotSendEmail &r) { r.sendEmail("nobody@example.com"); }).first, 10047);
    KConfigCommon::instance()->setAppValue(CloudSettings::kServerUrlKey, m_server.baseUrl());
}

QTEST_GUILESS_MAIN(AccountFlowTest)
#include "accountflowtest.moc"
