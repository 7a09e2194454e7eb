#include "tools/account-server/accounthttpserver.h"

#include "tools/account-server/accountserverlog.h"
#include "tools/account-server/accountservice.h"

#include <QFile>
#include <QJsonDocument>

#include <httplib.h>

AccountHttpServer::AccountHttpServer(AccountService &service)
    : m_service(service)
    , m_server(std::make_unique<httplib::Server>())
{
    setUp();
}

AccountHttpServer::~AccountHttpServer()
{
    stop();
}

bool AccountHttpServer::useTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    for (const QString &file : {certificateFile, keyFile}) {
        if (!QFile::exists(file)) {
            if (error)
                *error = QStringLiteral("no such file: %1").arg(file);
            return false;
        }
    }
    auto tls = std::make_unique<httplib::SSLServer>(QFile::encodeName(certificateFile).constData(),
                                                    QFile::encodeName(keyFile).constData());
    if (!tls->is_valid()) {
        if (error)
            *error = QStringLiteral("certificate or key cannot be used: %1, %2").arg(certificateFile, keyFile);
        return false;
    }
    m_server = std::move(tls);
    m_tls = true;
    setUp();
    return true;
}

void AccountHttpServer::setUp()
{
    httplib::Server &s = *m_server;
    s.set_payload_max_length(kMaxBodyBytes);
    // A client that sends nothing for a few seconds gives its worker back.
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);

    for (const QString &path : AccountPath::all()) {
        s.Post(path.toStdString(), [this, path](const httplib::Request &req, httplib::Response &res) {
            const AccountService::Reply reply = m_service.handle(
                path, QByteArray::fromStdString(req.body),
                QByteArray::fromStdString(req.get_header_value("Authorization")));
            if (!reply.authorization.isEmpty())
                res.set_header("Authorization", reply.authorization.toStdString());
            res.set_content(QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString(),
                            "application/json");
        });
    }

    const auto errorBody = [](httplib::Response &res) {
        const QJsonObject body{{QStringLiteral("code"), int(AccountResult::WrongRequest)},
                               {QStringLiteral("msg"), AccountResult::text(AccountResult::WrongRequest)},
                               {QStringLiteral("data"), QJsonObject()}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    };
    s.set_error_handler([errorBody](const httplib::Request &, httplib::Response &res) { errorBody(res); });
    s.set_exception_handler([errorBody](const httplib::Request &req, httplib::Response &res, std::exception_ptr) {
        qCWarning(lcAccountServer) << "request failed with an exception:" << req.path.c_str();
        res.status = 500;
        errorBody(res);
    });
    s.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        qCDebug(lcAccountServer) << req.method.c_str() << req.path.c_str() << res.status;
    });
}

int AccountHttpServer::bind(const QString &host, int port)
{
    const std::string h = host.toStdString();
    if (port == 0)
        return m_server->bind_to_any_port(h);
    return m_server->bind_to_port(h, port) ? port : -1;
}

bool AccountHttpServer::run()
{
    return m_server->listen_after_bind();
}

void AccountHttpServer::start()
{
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only ends a server that is already running; wait for that, bounded.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AccountHttpServer::stop()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}
