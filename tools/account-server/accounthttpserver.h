#pragma once

#include <QString>

#include <memory>
#include <thread>

class AccountService;
namespace httplib { class Server; }

// Serves an AccountService over HTTP (or HTTPS when given a certificate):
// POST with a JSON body on each of the service's paths, JSON reply.
//
// Every reply the service produces goes out with HTTP status 200 and the result
// in its "code" member, e.g.
//   POST /v1/user/login  {"email":"ann@example.com","password":"secret1"}
//   200  Authorization: 3q2-7wE...  {"code":0,"data":{"email":"ann@example.com","nickname":"Ann"},"msg":"Successful"}
// Only faults of HTTP itself get another status (404 unknown path, 413 body too
// large, 400 unreadable request), still with a JSON body {"code":4, ...}.
class AccountHttpServer
{
public:
    // The largest request body read. The largest real request is a
    // configuration upload of a few hundred bytes; anything far bigger is refused
    // before it is buffered.
    static constexpr size_t kMaxBodyBytes = 64 * 1024;

    explicit AccountHttpServer(AccountService &service);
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

private:
    void setUp();

    AccountService &m_service;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    bool m_tls = false;
};
