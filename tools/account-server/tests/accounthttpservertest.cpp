// The account service over HTTP and HTTPS on loopback: routing, the reply
// header, limits of the HTTP layer, and the program started as one command.

#include "tools/account-server/accounthttpserver.h"
#include "tools/account-server/accountservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A TCP connection to the server from a chosen loopback address (every
// 127.x.y.z is this machine), so that one test can play several clients.
class RawConnection
{
public:
    RawConnection(const char *source, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    void send(const std::string &bytes) { (void)!::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Whether the server closed the connection within timeoutMs (what it
    // sent before is collected in reply()).
    bool closedByServer(int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) != 1)
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return true;
            m_reply.append(buffer, size_t(n));
        }
    }
    const std::string &reply() const { return m_reply; }

private:
    int m_fd = -1;
    std::string m_reply;
};

std::string post(const std::string &path, const std::string &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Status and body of a whole reply.
std::pair<int, QJsonObject> parseReply(const std::string &reply)
{
    const size_t space = reply.find(' ');
    const size_t bodyAt = reply.find("\r\n\r\n");
    if (reply.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || bodyAt == std::string::npos)
        return {0, {}};
    return {std::atoi(reply.c_str() + space + 1),
            QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(bodyAt + 4))).object()};
}

} // namespace

class AccountHttpServerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginReplyCarriesToken();
    void httpFaultsAnswerJson_data();
    void httpFaultsAnswerJson();
    void oversizeBodyIsRefused();
    void concurrentClients();
    void hostileConnectionsLeaveRoomForOthers_data();
    void hostileConnectionsLeaveRoomForOthers();
    void passwordChecksLeaveWorkersForOthers();
    void tls();
    void programStartsWithDefaults();
    void programServesVersionsFromSettings();
    void programRefusesBadArguments_data();
    void programRefusesBadArguments();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AccountService> m_service;
    std::unique_ptr<AccountHttpServer> m_server;
    int m_port = 0;
};

static QJsonObject json(const std::string &body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

void AccountHttpServerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AccountServiceSettings s;
    s.databasePath = m_dir->filePath(QStringLiteral("db.sqlite"));
    s.outboxPath = m_dir->filePath(QStringLiteral("outbox.jsonl"));
    s.hashOpsLimit = 1;
    s.hashMemLimit = 8192;
    m_service = std::make_unique<AccountService>(s);
    QVERIFY(m_service->open());
    m_server = std::make_unique<AccountHttpServer>(*m_service);
}

void AccountHttpServerTest::cleanup()
{
    m_server.reset();
    m_service.reset();
    m_dir.reset();
}

void AccountHttpServerTest::loginReplyCarriesToken()
{
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    QVERIFY(m_port > 0);
    m_server->start();
    httplib::Client c("127.0.0.1", m_port);
    auto r = c.Post("/v1/user/register",
                    R"({"nickname":"Ann","email":"ann@example.com","password":"secret12","rePassword":"secret12"})",
                    "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QCOMPARE(json(r->body)["code"].toInt(-1), 0);

    r = c.Post("/v1/user/login", R"({"email":"ann@example.com","password":"secret12"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["code"].toInt(-1), 0);
    const std::string token = r->get_header_value("Authorization");
    QCOMPARE(int(token.size()), 43);

    httplib::Headers auth{{"Authorization", token}};
    r = c.Post("/v1/driver/config2/save", auth, R"({"filePath":"","configContent":"{\"1\":2}","configType":"VelkoDeskSuite"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["code"].toInt(-1), 0);
    r = c.Post("/v1/driver/config2/get", auth, R"({"configType":"VelkoDeskSuite"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["data"].toObject()["configContent"].toString(), QStringLiteral("{\"1\":2}"));
    // Application errors are replies like any other: status 200, the result in "code".
    r = c.Post("/v1/driver/config2/get", R"({"configType":"VelkoDeskSuite"})", "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QCOMPARE(json(r->body)["code"].toInt(-1), 6);
}

void AccountHttpServerTest::httpFaultsAnswerJson_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("unknown path") << "POST" << "/v1/user/delete" << 404;
    QTest::newRow("path traversal") << "POST" << "/../../etc/passwd" << 404;
    QTest::newRow("GET on a request path") << "GET" << "/v1/user/login" << 404;
    QTest::newRow("prefix of a path") << "POST" << "/v1/user/login/x" << 404;
}

void AccountHttpServerTest::httpFaultsAnswerJson()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    m_server->start();
    httplib::Client c("127.0.0.1", m_port);
    const auto r = method == QLatin1String("GET") ? c.Get(path.toStdString())
                                                  : c.Post(path.toStdString(), "{}", "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, status);
    QCOMPARE(json(r->body)["code"].toInt(-1), 4);
    // Still serving.
    const auto again = c.Post("/v1/driver/version", R"({"versionType":"x"})", "application/json");
    QVERIFY(again);
    QCOMPARE(json(again->body)["code"].toInt(-1), 10026);
}

void AccountHttpServerTest::oversizeBodyIsRefused()
{
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    m_server->start();
    httplib::Client c("127.0.0.1", m_port);
    const std::string huge = "{\"email\":\"" + std::string(AccountHttpServer::kMaxBodyBytes, 'a') + "\"}";
    auto r = c.Post("/v1/user/login", huge, "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, 413);
    QCOMPARE(json(r->body)["code"].toInt(-1), 4);

    httplib::Client c2("127.0.0.1", m_port);
    r = c2.Post("/v1/user/login", R"({"email":"a@b.cd","password":"x"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["code"].toInt(-1), 10003);
}

void AccountHttpServerTest::concurrentClients()
{
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    m_server->start();
    constexpr int kClients = 6;
    std::atomic<int> completed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([this, i, &completed] {
            httplib::Client c("127.0.0.1", m_port);
            const std::string email = "user" + std::to_string(i) + "@example.com";
            const std::string content = "{\\\"1\\\":" + std::to_string(i) + "}";
            auto r = c.Post("/v1/user/register", "{\"nickname\":\"U\",\"email\":\"" + email
                            + "\",\"password\":\"pw\",\"rePassword\":\"pw\"}", "application/json");
            if (!r || json(r->body)["code"].toInt(-1) != 0)
                return;
            r = c.Post("/v1/user/login", "{\"email\":\"" + email + "\",\"password\":\"pw\"}", "application/json");
            if (!r || json(r->body)["code"].toInt(-1) != 0)
                return;
            const httplib::Headers auth{{"Authorization", r->get_header_value("Authorization")}};
            r = c.Post("/v1/driver/config2/save", auth, "{\"configType\":\"t\",\"configContent\":\"" + content + "\"}", "application/json");
            if (!r || json(r->body)["code"].toInt(-1) != 0)
                return;
            r = c.Post("/v1/driver/config2/get", auth, R"({"configType":"t"})", "application/json");
            if (r && json(r->body)["data"].toObject()["configContent"].toString()
                         == QStringLiteral("{\"1\":%1}").arg(i))
                ++completed;
        });
    }
    for (auto &t : clients)
        t.join();
    QCOMPARE(completed.load(), kClients);
}

void AccountHttpServerTest::hostileConnectionsLeaveRoomForOthers_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("trickle");
    // The first would be a request, one byte at a time; the second sends nothing.
    QTest::newRow("slow headers") << 12 << true;
    QTest::newRow("idle") << 64 << false;
}

void AccountHttpServerTest::hostileConnectionsLeaveRoomForOthers()
{
    QFETCH(int, connections);
    QFETCH(bool, trickle);
    AccountHttpServer::Limits limits;
    limits.requestDeadlineMs = 2000;
    m_server.reset();
    m_server = std::make_unique<AccountHttpServer>(*m_service, limits);
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    m_server->start();

    // One address opens them all.
    std::vector<std::unique_ptr<RawConnection>> hostile;
    for (int i = 0; i < connections; ++i) {
        hostile.push_back(std::make_unique<RawConnection>("127.0.0.2", m_port));
        QVERIFY(hostile.back()->isOpen());
    }
    std::atomic<bool> stopTrickle{false};
    std::mutex sendLock;
    std::thread trickler;
    if (trickle) {
        trickler = std::thread([&] {
            const std::string request = post("/v1/driver/version", R"({"versionType":"ZB310ADriver"})");
            for (size_t at = 0; at < request.size() && !stopTrickle; ++at) {
                {
                    std::lock_guard<std::mutex> lock(sendLock);
                    for (auto &c : hostile)
                        c->send(request.substr(at, 1));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    const auto stop = qScopeGuard([&] {
        stopTrickle = true;
        if (trickler.joinable())
            trickler.join();
    });

    // Those beyond the per-client cap are closed at once...
    // (well within the deadline that ends the others).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int closedAtOnce = 0;
    std::vector<bool> admitted;
    for (auto &c : hostile) {
        const bool closed = c->closedByServer(10);
        closedAtOnce += closed ? 1 : 0;
        admitted.push_back(!closed);
    }
    QCOMPARE(closedAtOnce, connections - limits.maxConnectionsPerClient);
    // ...and another client is served meanwhile.
    httplib::Client c("127.0.0.1", m_port);
    c.set_read_timeout(3, 0);
    const auto r = c.Post("/v1/driver/version", R"({"versionType":"x"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["code"].toInt(-1), 10026);

    // The admitted ones are cut at the deadline, however they keep sending.
    for (size_t i = 0; i < hostile.size(); ++i) {
        if (!admitted[i])
            continue;
        std::lock_guard<std::mutex> lock(sendLock);
        QVERIFY2(hostile[i]->closedByServer(limits.requestDeadlineMs + 2000), qPrintable(QString::number(i)));
        QVERIFY(hostile[i]->reply().empty());
    }
}

void AccountHttpServerTest::passwordChecksLeaveWorkersForOthers()
{
    // Real hashing cost (64 MiB, about a tenth of a second here), two at a time.
    AccountServiceSettings s;
    s.databasePath = QStringLiteral(":memory:");
    s.outboxPath = m_dir->filePath(QStringLiteral("outbox.jsonl"));
    s.versions.insert(QStringLiteral("ZB310ADriver"), {QStringLiteral("1.0.3"), QStringLiteral("https://x.example")});
    AccountService slow(s);
    QVERIFY(slow.open());
    m_server.reset();
    AccountHttpServer server(slow);
    m_port = server.bind(QStringLiteral("127.0.0.1"), 0);
    server.start();

    // 24 logins from three addresses (within the per-client cap), then one
    // version request.
    constexpr int kLogins = 24;
    std::mutex lock;
    int loginsDone = 0;
    int loginsDoneBeforeVersion = -1;
    int busy = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < kLogins; ++i) {
        clients.emplace_back([&, i] {
            const std::string source = "127.0.0." + std::to_string(10 + i % 3);
            RawConnection c(source.c_str(), m_port);
            c.send(post("/v1/user/login", R"({"email":"nobody@example.com","password":"secret12"})"));
            c.closedByServer(30000);
            const auto [status, body] = parseReply(c.reply());
            std::lock_guard<std::mutex> g(lock);
            if (status == 200 && body.value(QStringLiteral("code")).toInt() == 10003)
                ++loginsDone;
            else if (status == 503 && body.value(QStringLiteral("code")).toInt() == 3)
                ++busy;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawConnection version("127.0.0.1", m_port);
    version.send(post("/v1/driver/version", R"({"versionType":"ZB310ADriver"})"));
    const bool answered = version.closedByServer(30000);
    {
        std::lock_guard<std::mutex> g(lock);
        loginsDoneBeforeVersion = loginsDone;
    }
    for (auto &t : clients)
        t.join();
    server.stop();

    QVERIFY(answered);
    QCOMPARE(parseReply(version.reply()).second.value(QStringLiteral("code")).toInt(-1), 0);
    // It did not wait for the logins queued before it.
    QVERIFY2(loginsDoneBeforeVersion < AccountHttpServer::Limits().maxPasswordRequests,
             qPrintable(QString::number(loginsDoneBeforeVersion)));
    // Logins beyond what may wait for hashing were told to come back.
    QCOMPARE(loginsDone + busy, kLogins);
    QVERIFY(busy > 0);
}

void AccountHttpServerTest::tls()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("the openssl program is needed to make a test certificate");
    const QString cert = m_dir->filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir->filePath(QStringLiteral("key.pem"));
    QProcess p;
    p.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                      "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);

    QString error;
    QVERIFY(!m_server->useTls(m_dir->filePath(QStringLiteral("missing.pem")), key, &error));
    QVERIFY(!m_server->useTls(key, cert, &error)); // swapped: not a certificate
    QVERIFY2(m_server->useTls(cert, key, &error), qPrintable(error));
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    m_server->start();

    httplib::SSLClient c("127.0.0.1", m_port);
    c.set_ca_cert_path(cert.toStdString());
    c.enable_server_certificate_verification(true);
    const auto r = c.Post("/v1/user/login", R"({"email":"a@b.cd","password":"x"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["code"].toInt(-1), 10003);

    // Plain HTTP to the TLS port gets no answer.
    httplib::Client plain("127.0.0.1", m_port);
    plain.set_read_timeout(2, 0);
    const auto none = plain.Post("/v1/user/login", "{}", "application/json");
    QVERIFY(!none || none->status != 200);
}

void AccountHttpServerTest::programStartsWithDefaults()
{
    // No options but a free port: database and outbox go to the data folder of
    // the (temporary) home.
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir->path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(ACCOUNT_SERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(server.waitForStarted(10000));
    QByteArray line;
    for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
        server.waitForReadyRead(100);
        line += server.readAllStandardOutput();
    }
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(line));
    QVERIFY2(m.hasMatch(), line.constData());
    const int port = m.captured(1).toInt();

    httplib::Client c("127.0.0.1", port);
    auto r = c.Post("/v1/driver/version", R"({"versionType":"ZB310ADriver"})", "application/json");
    QVERIFY(r);
    const QJsonObject data = json(r->body)["data"].toObject();
    QCOMPARE(json(r->body)["code"].toInt(-1), 0);
    QVERIFY(!data["version"].toString().isEmpty());
    QVERIFY(data["downloadUrl"].toString().startsWith(QLatin1String("https://")));
    r = c.Post("/v1/user/register", R"({"nickname":"A","email":"a@example.com","password":"secret12","rePassword":"secret12"})", "application/json");
    QVERIFY(r);
    QCOMPARE(json(r->body)["code"].toInt(-1), 0);
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("data/zb310a-account-server/accounts.sqlite"))));

    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
}

void AccountHttpServerTest::programServesVersionsFromSettings()
{
    const QString settings = m_dir->filePath(QStringLiteral("server.ini"));
    QFile f(settings);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[ZB310ADriver]\nversion=2.0.1\ndownloadUrl=https://dl.example.com/zb-2.0.1.tar.gz\n");
    f.close();

    QProcess server;
    server.start(QStringLiteral(ACCOUNT_SERVER_PROGRAM),
                 {"--port", "0", "--database", ":memory:", "--outbox", m_dir->filePath("out.jsonl"), "--settings", settings});
    QVERIFY(server.waitForStarted(10000));
    QByteArray line;
    for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
        server.waitForReadyRead(100);
        line += server.readAllStandardOutput();
    }
    const auto m = QRegularExpression(QStringLiteral(":(\\d+) \\(")).match(QString::fromUtf8(line));
    QVERIFY2(m.hasMatch(), line.constData());
    httplib::Client c("127.0.0.1", m.captured(1).toInt());
    const auto r = c.Post("/v1/driver/version", R"({"versionType":"ZB310ADriver"})", "application/json");
    QVERIFY(r);
    const QJsonObject data = json(r->body)["data"].toObject();
    QCOMPARE(data["version"].toString(), QStringLiteral("2.0.1"));
    QCOMPARE(data["downloadUrl"].toString(), QStringLiteral("https://dl.example.com/zb-2.0.1.tar.gz"));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void AccountHttpServerTest::programRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("bad port") << QStringList{"--port", "70000"};
    QTest::newRow("port not a number") << QStringList{"--port", "http"};
    QTest::newRow("cert without key") << QStringList{"--port", "0", "--cert", "/nonexistent.pem"};
    QTest::newRow("missing cert file") << QStringList{"--port", "0", "--cert", "/nonexistent.pem", "--key", "/nonexistent.key"};
    QTest::newRow("missing settings") << QStringList{"--port", "0", "--settings", "/nonexistent.ini"};
    QTest::newRow("database in a file, not a folder") << QStringList{"--port", "0", "--database", "/dev/null/x.sqlite"};
}

void AccountHttpServerTest::programRefusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QProcess server;
    server.start(QStringLiteral(ACCOUNT_SERVER_PROGRAM),
                 arguments + QStringList{"--outbox", m_dir->filePath("out.jsonl")}
                     + (arguments.contains("--database") ? QStringList() : QStringList{"--database", ":memory:"}));
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitCode(), 1);
    QVERIFY(!server.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(AccountHttpServerTest)
#include "accounthttpservertest.moc"
