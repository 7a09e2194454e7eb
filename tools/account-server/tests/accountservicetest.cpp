// Rules of the account service, called without HTTP: validation and result
// codes, tokens, configuration storage, the forgotten-password steps, limits
// that depend on time (moved by a fake clock).

#include "tools/account-server/accountservice.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

namespace {
const QString kAnn = QStringLiteral("ann@example.com");
const QString kAnnPassword = QStringLiteral("secret12");
}

class AccountServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rejectsBadRequests_data();
    void rejectsBadRequests();
    void registerAndLogin();
    void secretsAreNotStoredInClear();
    void tokenChecks_data();
    void tokenChecks();
    void configurationIsPerUserAndType();
    void injectionStringsAreStoredLiterally();
    void passwordChange();
    void forgottenPasswordFlow();
    void codeExpires();
    void codeMustBeVerifiedBeforeNewPassword();
    void codeIsVoidAfterTooManyGuesses();
    void codeSendLimitPerDay();
    void loginLockoutAfterWrongPasswords();
    void versionRecord();
    void accountsSurviveRestart();
    void clearCodesOfAnOlderVersionAreHashed();
    void simultaneousGuessesStayWithinTheLimit();

private:
    AccountService::Reply call(const QString &path, const QJsonObject &body, const QByteArray &token = {});
    static int code(const AccountService::Reply &r) { return r.body.value(QStringLiteral("code")).toInt(-999); }
    QByteArray login(const QString &email, const QString &password);
    QString lastMailedCode(const QString &email);
    void openService();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AccountService> m_service;
    qint64 m_now = 1800000000;
};

void AccountServiceTest::openService()
{
    AccountServiceSettings s;
    s.databasePath = m_dir->filePath(QStringLiteral("accounts.sqlite"));
    s.outboxPath = m_dir->filePath(QStringLiteral("outbox.jsonl"));
    s.versions.insert(QStringLiteral("ZB310ADriver"), {QStringLiteral("1.2.0"), QStringLiteral("https://dl.example.com/zb.tar.gz")});
    s.clock = [this] { return m_now; };
    s.hashOpsLimit = 1;      // libsodium's minimum cost: the rules are tested here, not the hash
    s.hashMemLimit = 8192;
    m_service = std::make_unique<AccountService>(s);
    QString error;
    QVERIFY2(m_service->open(&error), qPrintable(error));
}

void AccountServiceTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_now = 1800000000;
    openService();
    QCOMPARE(code(call(AccountPath::kRegister, {{"nickname", "Ann"}, {"email", kAnn},
                                                {"password", kAnnPassword}, {"rePassword", kAnnPassword}})), 0);
}

void AccountServiceTest::cleanup()
{
    m_service.reset();
    m_dir.reset();
}

AccountService::Reply AccountServiceTest::call(const QString &path, const QJsonObject &body, const QByteArray &token)
{
    return m_service->handle(path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

QByteArray AccountServiceTest::login(const QString &email, const QString &password)
{
    const auto r = call(AccountPath::kLogin, {{"email", email}, {"password", password}});
    return code(r) == 0 ? r.authorization : QByteArray();
}

QString AccountServiceTest::lastMailedCode(const QString &email)
{
    QFile f(m_dir->filePath(QStringLiteral("outbox.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString found;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QJsonObject mail = QJsonDocument::fromJson(line).object();
        if (mail.value(QStringLiteral("to")).toString() == email)
            found = mail.value(QStringLiteral("code")).toString();
    }
    return found;
}

void AccountServiceTest::rejectsBadRequests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");

    const QString reg = AccountPath::kRegister;
    const QString login = AccountPath::kLogin;
    QTest::newRow("not json") << login << QByteArray("{\"email\": ") << 4;
    QTest::newRow("empty body") << login << QByteArray() << 4;
    QTest::newRow("json array") << login << QByteArray("[1,2]") << 4;
    QTest::newRow("json string") << login << QByteArray("\"x\"") << 4;
    QTest::newRow("deep nesting") << login << QByteArray(5000, '[') << 4;
    QTest::newRow("unknown path") << QStringLiteral("/v1/user/delete") << QByteArray("{}") << 4;
    QTest::newRow("login no email") << login << QByteArray(R"({"password":"x"})") << 7;
    QTest::newRow("login null email") << login << QByteArray(R"({"email":null,"password":"x"})") << 7;
    QTest::newRow("login email number") << login << QByteArray(R"({"email":5,"password":"x"})") << 4;
    QTest::newRow("login email object") << login << QByteArray(R"({"email":{"$ne":""},"password":"x"})") << 4;
    QTest::newRow("login blank email") << login << QByteArray(R"({"email":"  ","password":"x"})") << 10013;
    QTest::newRow("login blank password") << login << QByteArray(R"({"email":"ann@example.com","password":""})") << 10014;
    QTest::newRow("login bad email") << login << QByteArray(R"({"email":"ann.example.com","password":"x"})") << 10010;
    QTest::newRow("login sql in email") << login << QByteArray(R"({"email":"' OR '1'='1","password":"x"})") << 10010;
    QTest::newRow("login sql in password") << login << QByteArray(R"({"email":"ann@example.com","password":"' OR '1'='1"})") << 10003;
    QTest::newRow("login unknown mailbox") << login << QByteArray(R"({"email":"bob@example.com","password":"secret12"})") << 10003;
    QTest::newRow("register missing rePassword") << reg << QByteArray(R"({"nickname":"B","email":"b@example.com","password":"secret12"})") << 7;
    QTest::newRow("register blank nickname") << reg << QByteArray(R"({"nickname":"","email":"b@example.com","password":"p","rePassword":"p"})") << 10028;
    QTest::newRow("register 21-byte nickname") << reg << QByteArray(R"({"nickname":"张三李四五六七","email":"b@example.com","password":"p","rePassword":"p"})") << 0;
    QTest::newRow("register 24-byte nickname") << reg << QByteArray(R"({"nickname":"张三李四五六七八","email":"b@example.com","password":"p","rePassword":"p"})") << 10050;
    QTest::newRow("register emoji nickname") << reg << QByteArray(R"({"nickname":"😀😀😀😀😀😀","email":"b@example.com","password":"p","rePassword":"p"})") << 10050;
    QTest::newRow("register email 51") << reg << (R"({"nickname":"B","email":")" + QByteArray(39, 'b') + R"(@example.com","password":"p","rePassword":"p"})") << 10022;
    QTest::newRow("register email control char") << reg << QByteArray(R"({"nickname":"B","email":"b\u0001@example.com","password":"p","rePassword":"p"})") << 10010;
    QTest::newRow("register password 21") << reg << (R"({"nickname":"B","email":"b@example.com","password":")" + QByteArray(21, 'p') + R"(","rePassword":")" + QByteArray(21, 'p') + "\"}") << 10025;
    QTest::newRow("register passwords differ") << reg << QByteArray(R"({"nickname":"B","email":"b@example.com","password":"p1","rePassword":"p2"})") << 10009;
    QTest::newRow("register taken, other case") << reg << QByteArray(R"({"nickname":"B","email":"ANN@example.com","password":"p","rePassword":"p"})") << 10006;
    QTest::newRow("find blank") << AccountPath::kFindPassword << QByteArray(R"({"email":""})") << 10013;
    QTest::newRow("find unregistered") << AccountPath::kFindPassword << QByteArray(R"({"email":"nobody@example.com"})") << 10047;
    QTest::newRow("validate blank code") << AccountPath::kValidatePassword << QByteArray(R"({"email":"ann@example.com","captcha":""})") << 10029;
    QTest::newRow("validate 5 digits") << AccountPath::kValidatePassword << QByteArray(R"({"email":"ann@example.com","captcha":"12345"})") << 10030;
    QTest::newRow("validate letters") << AccountPath::kValidatePassword << QByteArray(R"({"email":"ann@example.com","captcha":"12a456"})") << 10030;
    QTest::newRow("validate nothing sent") << AccountPath::kValidatePassword << QByteArray(R"({"email":"ann@example.com","captcha":"123456"})") << 10017;
    QTest::newRow("new password nothing sent") << AccountPath::kNewPassword << QByteArray(R"({"email":"ann@example.com","captcha":"123456","password":"x"})") << 10019;
    QTest::newRow("new password blank") << AccountPath::kNewPassword << QByteArray(R"({"email":"ann@example.com","captcha":"123456","password":""})") << 10014;
    QTest::newRow("version missing") << AccountPath::kVersion << QByteArray("{}") << 7;
    QTest::newRow("version unknown") << AccountPath::kVersion << QByteArray(R"({"versionType":"Other"})") << 10026;
    QTest::newRow("version number") << AccountPath::kVersion << QByteArray(R"({"versionType":7})") << 4;
}

void AccountServiceTest::rejectsBadRequests()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    const auto r = m_service->handle(path, body, QByteArray());
    QCOMPARE(code(r), expected);
    QCOMPARE(r.body.value(QStringLiteral("msg")).toString(), AccountResult::text(expected));
    QVERIFY(r.body.value(QStringLiteral("data")).isObject());
    if (path != AccountPath::kLogin || expected != 0)
        QVERIFY(r.authorization.isEmpty());
    // The service keeps working after any of these.
    QVERIFY(!login(kAnn, kAnnPassword).isEmpty());
}

void AccountServiceTest::registerAndLogin()
{
    QCOMPARE(code(call(AccountPath::kRegister, {{"nickname", "  Bob  "}, {"email", " bob@example.com "},
                                                {"password", "pw123456"}, {"rePassword", "pw123456"}})), 0);
    QCOMPARE(code(call(AccountPath::kLogin, {{"email", "bob@example.com"}, {"password", "pw1234567"}})), 10003);

    const auto r = call(AccountPath::kLogin, {{"email", "BOB@example.com"}, {"password", "pw123456"}});
    QCOMPARE(code(r), 0);
    const QJsonObject data = r.body.value(QStringLiteral("data")).toObject();
    QCOMPARE(data.value(QStringLiteral("nickname")).toString(), QStringLiteral("Bob"));
    QCOMPARE(data.value(QStringLiteral("email")).toString(), QStringLiteral("bob@example.com"));
    QCOMPARE(r.authorization.size(), 43); // 32 random bytes, URL-safe base64

    // Every login is a session of its own.
    const QByteArray second = login(QStringLiteral("bob@example.com"), QStringLiteral("pw123456"));
    QVERIFY(!second.isEmpty());
    QVERIFY(second != r.authorization);
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "t"}}, r.authorization)), 1);
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "t"}}, second)), 1);
}

void AccountServiceTest::secretsAreNotStoredInClear()
{
    const QByteArray token = login(kAnn, kAnnPassword);
    QVERIFY(!token.isEmpty());
    const auto user = m_service->store().userByEmail(kAnn);
    QVERIFY(user);
    QVERIFY2(user->passwordHash.startsWith(QLatin1String("$argon2id$")), qPrintable(user->passwordHash));
    // A verification code is kept as a salted hash, never as its six digits.
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString mailed = lastMailedCode(kAnn);
    const auto stored = m_service->store().latestCode(kAnn);
    QVERIFY(stored);
    QVERIFY2(stored->codeHash.startsWith(QLatin1String("$argon2id$")), qPrintable(stored->codeHash));
    QVERIFY(!stored->codeHash.contains(mailed));
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 0);
    m_service.reset(); // closes the database so every page is in the file
    QFile db(m_dir->filePath(QStringLiteral("accounts.sqlite")));
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray bytes = db.readAll();
    QVERIFY(bytes.contains(kAnn.toUtf8()));
    QVERIFY(!bytes.contains(kAnnPassword.toUtf8()));
    QVERIFY(!bytes.contains(token));
}

void AccountServiceTest::tokenChecks_data()
{
    QTest::addColumn<QString>("header"); // "<token>" stands for a valid token
    QTest::addColumn<qint64>("later");   // seconds the clock moves on first
    QTest::addColumn<int>("expected");

    QTest::newRow("no header") << QString() << qint64(0) << 6;
    QTest::newRow("unknown token") << QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << qint64(0) << 6;
    QTest::newRow("sql in token") << QStringLiteral("' OR 1=1 --") << qint64(0) << 6;
    QTest::newRow("valid") << QStringLiteral("<token>") << qint64(0) << 1;
    QTest::newRow("bearer prefix") << QStringLiteral("Bearer <token>") << qint64(0) << 1;
    QTest::newRow("29 days later") << QStringLiteral("<token>") << qint64(29 * 86400) << 1;
    QTest::newRow("31 days later") << QStringLiteral("<token>") << qint64(31 * 86400) << 10011;
}

void AccountServiceTest::tokenChecks()
{
    QFETCH(QString, header);
    QFETCH(qint64, later);
    QFETCH(int, expected);
    const QByteArray token = login(kAnn, kAnnPassword);
    QVERIFY(!token.isEmpty());
    m_now += later;
    const QByteArray sent = header.toUtf8().replace("<token>", token);
    // 1 ("Failed") is the answer of an accepted token: nothing is stored yet.
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "VelkoDeskSuite"}}, sent)), expected);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configType", "VelkoDeskSuite"}, {"configContent", "{}"}}, sent)),
             expected == 1 ? 0 : expected);
    QCOMPARE(code(call(AccountPath::kUpdatePassword, {{"password", "wrong"}, {"rePassword", "x"}}, sent)),
             expected == 1 ? 10012 : expected);
}

void AccountServiceTest::configurationIsPerUserAndType()
{
    QCOMPARE(code(call(AccountPath::kRegister, {{"nickname", "Bob"}, {"email", "bob@example.com"},
                                                {"password", "pw123456"}, {"rePassword", "pw123456"}})), 0);
    const QByteArray ann = login(kAnn, kAnnPassword);
    const QByteArray bob = login(QStringLiteral("bob@example.com"), QStringLiteral("pw123456"));
    const QString content = QStringLiteral(R"({"1":0,"2":3,"27":12})");

    QCOMPARE(code(call(AccountPath::kConfigSave, {{"filePath", ""}, {"configContent", content}, {"configType", "VelkoDeskSuite"}}, ann)), 0);
    auto r = call(AccountPath::kConfigGet, {{"configType", "VelkoDeskSuite"}}, ann);
    QCOMPARE(code(r), 0);
    QCOMPARE(r.body["data"].toObject()["configContent"].toString(), content);
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "Other"}}, ann)), 1);
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "VelkoDeskSuite"}}, bob)), 1);

    // A second upload replaces the first.
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", "{\"1\":5}"}, {"configType", "VelkoDeskSuite"}}, ann)), 0);
    r = call(AccountPath::kConfigGet, {{"configType", "VelkoDeskSuite"}}, ann);
    QCOMPARE(r.body["data"].toObject()["configContent"].toString(), QStringLiteral("{\"1\":5}"));

    // Limits and types.
    const QString big(AccountLimit::kMaxConfigContentBytes + 1, QLatin1Char('x'));
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", big}, {"configType", "VelkoDeskSuite"}}, ann)), 4);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", QJsonObject{{"1", 2}}}, {"configType", "VelkoDeskSuite"}}, ann)), 4);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", "{}"}, {"configType", ""}}, ann)), 7);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", "{}"}}, ann)), 7);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", "{}"}, {"configType", "t"}, {"filePath", 3}}, ann)), 4);
    r = call(AccountPath::kConfigGet, {{"configType", "VelkoDeskSuite"}}, ann);
    QCOMPARE(r.body["data"].toObject()["configContent"].toString(), QStringLiteral("{\"1\":5}"));
}

void AccountServiceTest::injectionStringsAreStoredLiterally()
{
    const QString evil = QStringLiteral("x'); DROP TABLE users; --");
    const QByteArray ann = login(kAnn, kAnnPassword);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", evil}, {"configType", evil}}, ann)), 0);
    const auto r = call(AccountPath::kConfigGet, {{"configType", evil}}, ann);
    QCOMPARE(code(r), 0);
    QCOMPARE(r.body["data"].toObject()["configContent"].toString(), evil);
    QCOMPARE(code(call(AccountPath::kRegister, {{"nickname", "Robert'); DROP TABLE users;--"}, {"email", "r@example.com"},
                                                {"password", "pw"}, {"rePassword", "pw"}})), 10050);
    QCOMPARE(code(call(AccountPath::kRegister, {{"nickname", "R');--"}, {"email", "r'--@example.com"},
                                                {"password", "pw"}, {"rePassword", "pw"}})), 0);
    QVERIFY(!login(QStringLiteral("r'--@example.com"), QStringLiteral("pw")).isEmpty());
    QVERIFY(!login(kAnn, kAnnPassword).isEmpty());
}

void AccountServiceTest::passwordChange()
{
    const QByteArray here = login(kAnn, kAnnPassword);
    const QByteArray elsewhere = login(kAnn, kAnnPassword);
    QCOMPARE(code(call(AccountPath::kUpdatePassword, {{"password", "nope"}, {"rePassword", "new12345"}}, here)), 10012);
    QCOMPARE(code(call(AccountPath::kUpdatePassword, {{"password", kAnnPassword}, {"rePassword", kAnnPassword}}, here)), 10007);
    QCOMPARE(code(call(AccountPath::kUpdatePassword, {{"password", kAnnPassword}, {"rePassword", ""}}, here)), 10014);
    QCOMPARE(code(call(AccountPath::kUpdatePassword, {{"password", kAnnPassword}}, here)), 7);
    QCOMPARE(code(call(AccountPath::kUpdatePassword, {{"password", kAnnPassword}, {"rePassword", "new12345"}}, here)), 0);

    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "t"}}, here)), 1);      // still logged in
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "t"}}, elsewhere)), 6); // other session ended
    QVERIFY(login(kAnn, kAnnPassword).isEmpty());
    QVERIFY(!login(kAnn, QStringLiteral("new12345")).isEmpty());
}

void AccountServiceTest::forgottenPasswordFlow()
{
    const QByteArray oldSession = login(kAnn, kAnnPassword);
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", "ANN@example.com"}})), 0);
    const QString mailed = lastMailedCode(kAnn);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(mailed).hasMatch(), qPrintable(mailed));
    QCOMPARE(QFile(m_dir->filePath(QStringLiteral("outbox.jsonl"))).permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    const QString wrong = mailed == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", wrong}})), 10017);
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 0);
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 10018);
    QCOMPARE(code(call(AccountPath::kNewPassword, {{"email", kAnn}, {"captcha", wrong}, {"password", "fresh123"}})), 10019);
    QCOMPARE(code(call(AccountPath::kNewPassword, {{"email", kAnn}, {"captcha", mailed}, {"password", "fresh123"}})), 0);
    // A code resets the password once.
    QCOMPARE(code(call(AccountPath::kNewPassword, {{"email", kAnn}, {"captcha", mailed}, {"password", "other123"}})), 10019);

    QVERIFY(login(kAnn, kAnnPassword).isEmpty());
    QVERIFY(!login(kAnn, QStringLiteral("fresh123")).isEmpty());
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "t"}}, oldSession)), 6);
}

void AccountServiceTest::codeExpires()
{
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString mailed = lastMailedCode(kAnn);
    m_now += AccountLimit::kCodeLifetimeSecs;
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 10015);

    // Verified in time, but the new password comes too late.
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString second = lastMailedCode(kAnn);
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", second}})), 0);
    m_now += AccountLimit::kCodeLifetimeSecs + 1;
    QCOMPARE(code(call(AccountPath::kNewPassword, {{"email", kAnn}, {"captcha", second}, {"password", "fresh123"}})), 10015);
    QVERIFY(!login(kAnn, kAnnPassword).isEmpty());
}

void AccountServiceTest::codeMustBeVerifiedBeforeNewPassword()
{
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString mailed = lastMailedCode(kAnn);
    QCOMPARE(code(call(AccountPath::kNewPassword, {{"email", kAnn}, {"captcha", mailed}, {"password", "fresh123"}})), 10019);
    // A newer code replaces the older one.
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString newer = lastMailedCode(kAnn);
    if (newer != mailed)
        QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 10017);
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", newer}})), 0);
}

void AccountServiceTest::codeIsVoidAfterTooManyGuesses()
{
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString mailed = lastMailedCode(kAnn);
    int guess = 0;
    for (int i = 0; i < AccountLimit::kCodeMaxAttempts; ++i) {
        QString g = QStringLiteral("%1").arg(guess++, 6, 10, QLatin1Char('0'));
        if (g == mailed)
            g = QStringLiteral("%1").arg(guess++, 6, 10, QLatin1Char('0'));
        QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", g}})), 10017);
    }
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 10017);
}

void AccountServiceTest::codeSendLimitPerDay()
{
    for (int i = 0; i < AccountLimit::kCodesPerDay; ++i) {
        QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
        m_now += 60;
    }
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 10016);
    m_now += AccountLimit::kCodeWindowSecs;
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
}

void AccountServiceTest::loginLockoutAfterWrongPasswords()
{
    for (int i = 1; i < AccountLimit::kLoginFailureLimit; ++i)
        QCOMPARE(code(call(AccountPath::kLogin, {{"email", kAnn}, {"password", "wrong"}})), 10003);
    QCOMPARE(code(call(AccountPath::kLogin, {{"email", kAnn}, {"password", "wrong"}})), 10031);
    QCOMPARE(code(call(AccountPath::kLogin, {{"email", kAnn}, {"password", kAnnPassword}})), 10031);
    m_now += AccountLimit::kLoginFailureWindowSecs;
    QVERIFY(!login(kAnn, kAnnPassword).isEmpty());

    // Failures spread wider than the window never lock.
    for (int i = 0; i < AccountLimit::kLoginFailureLimit + 2; ++i) {
        QCOMPARE(code(call(AccountPath::kLogin, {{"email", kAnn}, {"password", "wrong"}})), 10003);
        m_now += AccountLimit::kLoginFailureWindowSecs / 2 + 1;
    }
}

void AccountServiceTest::versionRecord()
{
    const auto r = call(AccountPath::kVersion, {{"versionType", "ZB310ADriver"}});
    QCOMPARE(code(r), 0);
    const QJsonObject data = r.body["data"].toObject();
    QCOMPARE(data["version"].toString(), QStringLiteral("1.2.0"));
    QCOMPARE(data["downloadUrl"].toString(), QStringLiteral("https://dl.example.com/zb.tar.gz"));
}

void AccountServiceTest::accountsSurviveRestart()
{
    const QByteArray token = login(kAnn, kAnnPassword);
    QCOMPARE(code(call(AccountPath::kConfigSave, {{"configContent", "{}"}, {"configType", "VelkoDeskSuite"}}, token)), 0);
    m_service.reset();
    openService();
    QCOMPARE(code(call(AccountPath::kConfigGet, {{"configType", "VelkoDeskSuite"}}, token)), 0);
    QVERIFY(!login(kAnn, kAnnPassword).isEmpty());
}

void AccountServiceTest::clearCodesOfAnOlderVersionAreHashed()
{
    // Rows as an older version wrote them: the six digits themselves.
    AccountStore &store = m_service->store();
    QVERIFY(store.addCode(kAnn, QStringLiteral("123456"), m_now - 3600, m_now - 3000)); // spent
    QVERIFY(store.addCode(kAnn, QStringLiteral("654321"), m_now - 60, m_now + 540));  // live
    m_service.reset();
    openService();

    QVERIFY(m_service->store().clearCodes().isEmpty());
    const auto live = m_service->store().latestCode(kAnn);
    QVERIFY(live);
    QVERIFY2(live->codeHash.startsWith(QLatin1String("$argon2id$")), qPrintable(live->codeHash));
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", "654321"}})), 0);
    QCOMPARE(code(call(AccountPath::kNewPassword, {{"email", kAnn}, {"captcha", "654321"}, {"password", "fresh123"}})), 0);
    QVERIFY(!login(kAnn, QStringLiteral("fresh123")).isEmpty());
}

void AccountServiceTest::simultaneousGuessesStayWithinTheLimit()
{
    // Checking a guess is slow now; guesses sent together must still count
    // one by one against the limit.
    QCOMPARE(code(call(AccountPath::kFindPassword, {{"email", kAnn}})), 0);
    const QString mailed = lastMailedCode(kAnn);
    constexpr int kGuessers = 12;
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuessers; ++i) {
        guessers.emplace_back([this, i, &mailed] {
            QString guess = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            if (guess == mailed)
                guess = QStringLiteral("999999");
            call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", guess}});
        });
    }
    for (auto &t : guessers)
        t.join();
    const auto stored = m_service->store().latestCode(kAnn);
    QVERIFY(stored);
    QCOMPARE(stored->attempts, AccountLimit::kCodeMaxAttempts);
    QCOMPARE(code(call(AccountPath::kValidatePassword, {{"email", kAnn}, {"captcha", mailed}})), 10017);
}

QTEST_GUILESS_MAIN(AccountServiceTest)
#include "accountservicetest.moc"
