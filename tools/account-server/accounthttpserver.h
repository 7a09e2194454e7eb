#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class AccountService;
namespace httplib { class Server; }

// Limits of the HTTP layer of the account service (see AccountHttpServer).
struct AccountHttpLimits
{
    int workers = 64;
    // Connections served at once; the spare workers turn the rest away.
    int maxConnections = 48;
    int maxConnectionsPerClient = 8;
    // From accepting a connection (or the end of its previous request)
    // until the request is read whole.
    int requestDeadlineMs = 10000;
    // Wait for the next request on a kept-alive connection.
    int idleTimeoutMs = 5000;
    int requestsPerConnection = 5;
    // Requests of the paths that check or hash a password, running or
    // waiting for one of the service's hashing slots.
    int maxPasswordRequests = 8;
};

// Serves an AccountService over HTTP (or HTTPS when given a certificate):
// POST with a JSON body on each of the service's paths, JSON reply.
//
// Every reply the service produces goes out with HTTP status 200 and the result
// in its "code" member, e.g.
//   POST /v1/user/login  {"email":"ann@example.com","password":"secret1"}
//   200  Authorization: 3q2-7wE...  {"code":0,"data":{"email":"ann@example.com","nickname":"Ann"},"msg":"Successful"}
// Only faults of HTTP itself get another status (404 unknown path, 413 body too
// large, 400 unreadable request, 503 too many password checks waiting), still
// with a JSON body {"code":4, ...} ({"code":3, ...} for 503).
//
// Slow or idle clients cannot take the server: each connection holds a worker,
// so connections are capped per client address and in total (more are closed
// at once), a request must arrive whole (TLS handshake, headers and body)
// within a short deadline, and requests that check or hash a password (slow
// on purpose) may hold only some of the workers.
class AccountHttpServer
{
public:
    // The largest request body read. The largest real request is a
    // configuration upload of a few hundred bytes; anything far bigger is refused
    // before it is buffered.
    static constexpr size_t kMaxBodyBytes = 64 * 1024;

    using Limits = AccountHttpLimits;

    explicit AccountHttpServer(AccountService &service, const Limits &limits = Limits());
    ~AccountHttpServer();

    // Switches to TLS with a PEM certificate (chain) and key; call before bind().
    bool useTls(const QString &certificateFile, const QString &keyFile, QString *error = nullptr);
    // Binds host:port (port 0: any free port); returns the port or -1.
    int bind(const QString &host, int port);
    // Serves until stop(); blocks.
    bool run();
    // Serves on a thread of its own.
    void start();
    void stop();

    bool isTls() const { return m_tls; }

    struct Gate;

private:
    void setUp();

    AccountService &m_service;
    const Limits m_limits;
    std::shared_ptr<Gate> m_gate;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    bool m_tls = false;
};
