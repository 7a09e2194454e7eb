// The request base: result-code texts, request URLs, the reachability gate,
// what goes on the wire for each request class, and how replies that cannot be
// read end. Runs against a scripted HTTP peer on loopback.

#include "app/cloud/tests/cloudtestsupport.h"
#include "app/cloud/tests/fakeaccountservice.h"

#include "app/cloud/knetdownloadconfig.h"
#include "app/cloud/knetforgotnewpwd.h"
#include "app/cloud/knetforgotsendemail.h"
#include "app/cloud/knetforgotverifycode.h"
#include "app/cloud/knetlogin.h"
#include "app/cloud/knetregister.h"
#include "app/cloud/knetupdatepwd.h"
#include "app/cloud/knetuploadconfig.h"
#include "app/cloud/kupdater.h"

#include <QJsonDocument>
#include <QSignalSpy>

class KNetBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void messageForCode_data();
    void messageForCode();
    void urlForType_data();
    void urlForType();
    void refusedWhileOffline();
    void requestOnTheWire_data();
    void requestOnTheWire();
    void authorizationHeader();
    void unreadableReplies_data();
    void unreadableReplies();
    void transportFailures_data();
    void transportFailures();

private:
    // Sends one request of the given kind and waits for its completion.
    QList<QVariant> send(KNetBase *request, const std::function<void()> &start);

    CloudTestEnvironment m_env;
    FakeAccountService m_fake;
};

void KNetBaseTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZB310ADriver"));
    QVERIFY(m_fake.listen());
    QVERIFY(CloudTestEnvironment::useService(m_fake.baseUrl()));
}

void KNetBaseTest::init()
{
    KConfigCommon::instance()->clearUserInfo();
    KConfigCommon::instance()->setAppValue(CloudSettings::kServerUrlKey, m_fake.baseUrl());
    m_fake.requests.clear();
    m_fake.setReply(R"({"code":0,"msg":"ok","data":{}})");
}

QList<QVariant> KNetBaseTest::send(KNetBase *request, const std::function<void()> &start)
{
    QSignalSpy spy(request, &KNetBase::sigRequestFinished);
    start();
    if (spy.isEmpty() && !spy.wait(10000))
        return {};
    return spy.takeFirst();
}

void KNetBaseTest::messageForCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QList<QPair<int, const char *>> table = {
        {-1, "Network connection error, please try later"}, {0, "Successful"}, {1, "Failed"},
        {2, "Signature error"}, {3, "Remote call timeout"}, {4, "Wrong request"},
        {5, "Request has expired"}, {6, "No access rights"}, {7, "Lack of necessary parameters"},
        {10001, "User does not exist"}, {10002, "Invalid user"}, {10003, "Mailbox or password error"},
        {10004, "User login failed"}, {10005, "Registration failed"},
        {10006, "This mailbox has already been registered. Please register again with another mailbox"},
        {10007, "The old and new passwords are the same."},
        {10008, "You are not a registered member yet, please register first"},
        {10009, "The two passwords input are inconsistent"}, {10010, "Mailbox format error"},
        {10011, "Login timeout"}, {10012, "Old password error"},
        {10013, "The mailbox address cannot be blank"}, {10014, "The password cannot be blank"},
        {10015, "Verification code has expired"},
        {10016, "The verification code has been sent too many times. Please try again tomorrow"},
        {10017, "Verification code error"}, {10018, "You have verified, no need repeating"},
        {10019, "Verification code error: Please fill in the verification code successfully verified at that time"},
        {10020, "The user has been frozen or logged out"},
        {10021, "The cell phone number cannot exceed 20 characters"},
        {10022, "The mailbox address length cannot exceed 50 characters"},
        {10023, "Pet name length cannot exceed 50 characters"},
        {10024, "The length of user name cannot exceed 50 characters"},
        {10025, "Password length cannot exceed 20 characters"}, {10026, "Platform parameter error"},
        {10027, "User name cannot be blank"}, {10028, "Pet name cannot be blank"},
        {10029, "Verification code cannot be empty"}, {10030, "Please input 6 digits of verification code"},
        {10031, "This account has been disabled due to its being in too frequent operations"},
        {10047, "The mailbox is not registered"},
        {10050, "Pet name must not exceed 21 characters, one Chinese character takes up 3 characters, one emoticon takes up 4 characters"},
        {10056, "Nicknames cannot contain sensitive words"}, {10057, "Email cannot contain sensitive words"},
        {8, "System busy"}, {9999, "System busy"}, {-2, "System busy"}, {10032, "System busy"},
    };
    for (const auto &row : table)
        QTest::addRow("%d", row.first) << row.first << QString::fromUtf8(row.second);
}

void KNetBaseTest::messageForCode()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(KNetBase::messageForCode(code), text);
}

void KNetBaseTest::urlForType_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::newRow("default") << QString() << 1 << "https://localhost:8443/v1/user/login";
    QTest::newRow("https with path") << "https://a.example/api/" << 9 << "https://a.example/api/v1/driver/config2/get";
    QTest::newRow("loopback http") << "http://127.0.0.1:8080" << 7 << "http://127.0.0.1:8080/v1/driver/version";
    QTest::newRow("localhost http") << "http://localhost:8080/" << 2 << "http://localhost:8080/v1/user/register";
    QTest::newRow("type 3") << "https://a.example" << 3 << "https://a.example/v1/user/updatePassword";
    QTest::newRow("type 4") << "https://a.example" << 4 << "https://a.example/v1/user/findPassword";
    QTest::newRow("type 5") << "https://a.example" << 5 << "https://a.example/v1/user/validatePassword";
    QTest::newRow("type 6") << "https://a.example" << 6 << "https://a.example/v1/user/newPassword";
    QTest::newRow("type 8") << "https://a.example" << 8 << "https://a.example/v1/driver/config2/save";
    QTest::newRow("unknown type") << "https://a.example" << 10 << "";
    QTest::newRow("type 0") << "https://a.example" << 0 << "";
    QTest::newRow("plain http to the internet") << "http://a.example" << 1 << "";
    QTest::newRow("other scheme") << "ftp://a.example" << 1 << "";
    QTest::newRow("file") << "file:///etc" << 1 << "";
    QTest::newRow("not a url") << "://" << 1 << "";
}

void KNetBaseTest::urlForType()
{
    QFETCH(QString, base);
    QFETCH(int, type);
    QFETCH(QString, url);
    if (base.isEmpty())
        KConfigCommon::instance()->setAppValue(CloudSettings::kServerUrlKey, QVariant());
    else
        KConfigCommon::instance()->setAppValue(CloudSettings::kServerUrlKey, base);
    QCOMPARE(KNetBase::urlForType(type), url);
}

void KNetBaseTest::refusedWhileOffline()
{
    QHostInfo failed;
    failed.setError(QHostInfo::HostNotFound);
    KNetCommon::instance()->onLookupHost(failed);
    QVERIFY(!KNetCommon::instance()->isOnline());

    KNetForgotSendEmail request;
    QSignalSpy spy(&request, &KNetBase::sigRequestFinished);
    request.sendEmail(QStringLiteral("ann@example.com"));
    QCOMPARE(spy.size(), 1); // at once, nothing sent
    QCOMPARE(spy[0][0].toInt(), -1);
    QCOMPARE(spy[0][1].toString(), QStringLiteral("Not connected to the network"));

    // The refusal started a new look-up; once it succeeded requests go out.
    QTRY_VERIFY_WITH_TIMEOUT(KNetCommon::instance()->isOnline(), 10000);
    QVERIFY(m_fake.requests.isEmpty());
    const auto result = send(&request, [&] { request.sendEmail(QStringLiteral("ann@example.com")); });
    QCOMPARE(result.value(0).toInt(), 0);
    QCOMPARE(m_fake.requests.size(), 1);
}

void KNetBaseTest::requestOnTheWire_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("login") << 0 << QByteArray("/v1/user/login") << QByteArray(R"({"email":"a@b.cd","password":"pw"})");
    QTest::newRow("register") << 1 << QByteArray("/v1/user/register") << QByteArray(R"({"email":"a@b.cd","nickname":"Ann","password":"pw","rePassword":"pw2"})");
    QTest::newRow("update password") << 2 << QByteArray("/v1/user/updatePassword") << QByteArray(R"({"password":"old","rePassword":"new"})");
    QTest::newRow("send email") << 3 << QByteArray("/v1/user/findPassword") << QByteArray(R"({"email":"a@b.cd"})");
    QTest::newRow("verify code") << 4 << QByteArray("/v1/user/validatePassword") << QByteArray(R"({"captcha":"123456","email":"a@b.cd"})");
    QTest::newRow("new password") << 5 << QByteArray("/v1/user/newPassword") << QByteArray(R"({"captcha":"123456","email":"a@b.cd","password":"pw"})");
    QTest::newRow("download") << 6 << QByteArray("/v1/driver/config2/get") << QByteArray(R"({"configType":"VelkoDeskSuite"})");
    QTest::newRow("version") << 7 << QByteArray("/v1/driver/version") << QByteArray(R"({"versionType":"ZB310ADriver"})");
}

void KNetBaseTest::requestOnTheWire()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    std::unique_ptr<KNetBase> request;
    std::function<void()> start;
    switch (kind) {
    case 0: { auto *r = new KNetLogin; request.reset(r); start = [r] { r->login("a@b.cd", "pw"); }; break; }
    case 1: { auto *r = new KNetRegister; request.reset(r); start = [r] { r->registerUser("Ann", "a@b.cd", "pw", "pw2"); }; break; }
    case 2: { auto *r = new KNetUpdatePwd; request.reset(r); start = [r] { r->updatePwd("old", "new"); }; break; }
    case 3: { auto *r = new KNetForgotSendEmail; request.reset(r); start = [r] { r->sendEmail("a@b.cd"); }; break; }
    case 4: { auto *r = new KNetForgotVerifyCode; request.reset(r); start = [r] { r->verify("a@b.cd", "123456"); }; break; }
    case 5: { auto *r = new KNetForgotNewPwd; request.reset(r); start = [r] { r->setNewPwd("a@b.cd", "123456", "pw"); }; break; }
    case 6: { auto *r = new KNetDownloadConfig; request.reset(r); start = [r] { r->downloadConfig(false); }; break; }
    case 7: { auto *r = new KUpdater; request.reset(r); start = [r] { r->getSoftwareVersion(); }; break; }
    }
    QVERIFY(!send(request.get(), start).isEmpty());
    QCOMPARE(m_fake.requests.size(), 1);
    const auto &sent = m_fake.requests[0];
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.headers.value("lang"), QByteArray("zh"));
    QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    // Compact JSON with exactly these members.
    QVERIFY2(!sent.body.contains(' ') || body.contains(' '), sent.body.constData());
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(), QJsonDocument::fromJson(body).object());
}

void KNetBaseTest::authorizationHeader()
{
    KConfigCommon *config = KConfigCommon::instance();
    KNetUpdatePwd update;
    // No token stored: no header at all.
    QVERIFY(!send(&update, [&] { update.updatePwd("a", "b"); }).isEmpty());
    QVERIFY(!m_fake.requests.last().headers.contains("authorization"));

    config->setNickName(QStringLiteral("Ann"));
    config->setToken(QStringLiteral("tok-A"));
    QVERIFY(!send(&update, [&] { update.updatePwd("a", "b"); }).isEmpty());
    QCOMPARE(m_fake.requests.last().headers.value("authorization"), QByteArray("tok-A"));

    KUpdater updater;
    QVERIFY(!send(&updater, [&] { updater.getSoftwareVersion(); }).isEmpty());
    QCOMPARE(m_fake.requests.last().headers.value("authorization"), QByteArray("tok-A"));

    KNetLogin login;
    m_fake.setReply({200, {{"Authorization", "tok-B"}}, R"({"code":0,"data":{"nickname":"Ann"}})", false});
    QVERIFY(!send(&login, [&] { login.login("a@b.cd", "pw"); }).isEmpty());
    QVERIFY(!m_fake.requests.last().headers.contains("authorization"));
    QVERIFY(!send(&login, [&] { login.login("a@b.cd", "pw"); }).isEmpty()); // now with a token stored
    QVERIFY(!m_fake.requests.last().headers.contains("authorization"));
    KNetRegister reg;
    QVERIFY(!send(&reg, [&] { reg.registerUser("n", "a@b.cd", "p", "p"); }).isEmpty());
    QVERIFY(!m_fake.requests.last().headers.contains("authorization"));

    // After logging out, the reused request object does not resend the old token.
    QVERIFY(!send(&update, [&] { update.updatePwd("a", "b"); }).isEmpty());
    QCOMPARE(m_fake.requests.last().headers.value("authorization"), QByteArray("tok-B"));
    config->clearUserInfo();
    QVERIFY(!send(&update, [&] { update.updatePwd("a", "b"); }).isEmpty());
    QVERIFY(!m_fake.requests.last().headers.contains("authorization"));
}

void KNetBaseTest::unreadableReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::newRow("success") << 200 << QByteArray(R"({"code":0,"msg":"ok","data":{}})") << 0;
    QTest::newRow("service code") << 200 << QByteArray(R"({"code":10017,"msg":"x"})") << 10017;
    QTest::newRow("unknown code 8") << 200 << QByteArray(R"({"code":8})") << 8;
    QTest::newRow("unknown code 9999") << 200 << QByteArray(R"({"code":9999,"data":null})") << 9999;
    QTest::newRow("no code") << 200 << QByteArray(R"({"msg":"x","data":{}})") << 0;
    QTest::newRow("not json") << 200 << QByteArray("<html>gateway</html>") << -1;
    QTest::newRow("empty body") << 200 << QByteArray() << -1;
    QTest::newRow("truncated json") << 200 << QByteArray(R"({"code":0,"da)") << -1;
    QTest::newRow("json array") << 200 << QByteArray("[0]") << -1;
    QTest::newRow("json number") << 200 << QByteArray("0") << -1;
    QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"0"})") << -1;
    QTest::newRow("code fraction") << 200 << QByteArray(R"({"code":0.5})") << -1;
    QTest::newRow("code huge") << 200 << QByteArray(R"({"code":1e300})") << -1;
    QTest::newRow("code null") << 200 << QByteArray(R"({"code":null})") << -1;
    QTest::newRow("http 500 with json") << 500 << QByteArray(R"({"code":0})") << -1;
    QTest::newRow("http 404") << 404 << QByteArray() << -1;
    QTest::newRow("deeply nested") << 200 << QByteArray(100000, '[') << -1;
    QTest::newRow("binary") << 200 << QByteArray("\x00\xff\xfe{", 4) << -1;
}

void KNetBaseTest::unreadableReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    m_fake.setReply(body, status);
    KNetForgotVerifyCode request;
    const auto result = send(&request, [&] { request.verify("a@b.cd", "123456"); });
    QCOMPARE(result.value(0).toInt(), code);
    QCOMPARE(result.value(1).toString(), KNetBase::messageForCode(code));
}

void KNetBaseTest::transportFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("connection refused") << 0;
    QTest::newRow("dropped without reply") << 1;
    QTest::newRow("reply too long") << 2;
    QTest::newRow("refused base url") << 3;
}

void KNetBaseTest::transportFailures()
{
    QFETCH(int, kind);
    KConfigCommon *config = KConfigCommon::instance();
    if (kind == 0) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        config->setAppValue(CloudSettings::kServerUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(port));
    } else if (kind == 1) {
        m_fake.setReply({200, {}, {}, true});
    } else if (kind == 2) {
        m_fake.setReply("{\"code\":0,\"msg\":\"" + QByteArray(KBaseApi::kMaxReplyBytes + 10, 'x') + "\"}");
    } else {
        config->setAppValue(CloudSettings::kServerUrlKey, QStringLiteral("http://127.0.0.2.example"));
    }
    KNetUploadConfig request;
    const auto result = send(&request, [&] { request.uploadCurrentConfig(); });
    QCOMPARE(result.value(0).toInt(), -1);
    QCOMPARE(result.value(1).toString(), QStringLiteral("Network connection error, please try later"));
    if (kind == 3)
        QVERIFY(m_fake.requests.isEmpty());
}

QTEST_GUILESS_MAIN(KNetBaseTest)
#include "knetbasetest.moc"
