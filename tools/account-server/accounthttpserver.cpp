#include "tools/account-server/accounthttpserver.h"

#include "tools/account-server/accountserverlog.h"
#include "tools/account-server/accountservice.h"

#include <QFile>
#include <QJsonDocument>

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

using Clock = std::chrono::steady_clock;

// What the connections of one server share: the count of connections per
// client address and in total, and of password requests in flight.
struct AccountHttpServer::Gate
{
    explicit Gate(const Limits &l)
        : limits(l)
    {
    }

    bool admit(const std::string &address)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int &mine = perClient[address];
        if (total >= limits.maxConnections || mine >= limits.maxConnectionsPerClient) {
            if (mine == 0)
                perClient.erase(address);
            if (warnedAt.time_since_epoch().count() == 0 || Clock::now() - warnedAt >= std::chrono::seconds(1)) {
                warnedAt = Clock::now();
                qCWarning(lcAccountServer).noquote()
                    << "connection refused:" << QString::fromStdString(address) << "has" << mine << "open,"
                    << total << "in all (further refusals within a second are not logged)";
            }
            return false;
        }
        ++mine;
        ++total;
        return true;
    }

    void release(const std::string &address)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = perClient.find(address);
        if (it != perClient.end() && --it->second <= 0)
            perClient.erase(it);
        --total;
    }

    const Limits limits;
    std::mutex mutex;
    std::map<std::string, int> perClient;
    int total = 0;
    Clock::time_point warnedAt;
    std::atomic<int> passwordRequests{0};
};

namespace {

constexpr auto kWriteTimeout = std::chrono::seconds(5);
// Waits are cut into slices this long, so that a stopping server is noticed.
constexpr auto kStopCheck = std::chrono::milliseconds(100);

// The requests that check or hash a password (a verification code is hashed
// like one).
bool checksPassword(const QString &path)
{
    return path == AccountPath::kLogin || path == AccountPath::kRegister || path == AccountPath::kUpdatePassword
        || path == AccountPath::kFindPassword || path == AccountPath::kValidatePassword
        || path == AccountPath::kNewPassword;
}

void numericAddress(const sockaddr_storage &address, socklen_t length, std::string &ip, int &port)
{
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// One client connection, plain or TLS, on a non-blocking socket: every wait
// is bounded by the request's deadline (reading) or the write time-out, and
// ends early when the server stops.
class ConnectionStream final : public httplib::Stream
{
public:
    ConnectionStream(int fd, SSL *ssl, std::function<bool()> stopping)
        : m_fd(fd)
        , m_ssl(ssl)
        , m_stopping(std::move(stopping))
    {
    }

    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }

    bool handshake()
    {
        for (;;) {
            const int r = SSL_accept(m_ssl);
            if (r == 1)
                return true;
            if (!waitAfterSslError(r, m_deadline))
                return false;
        }
    }

    // Whether another request starts within timeout (a kept-alive connection).
    bool waitForRequest(std::chrono::milliseconds timeout)
    {
        if (m_bufferedFrom < m_buffered || (m_ssl && SSL_pending(m_ssl) > 0))
            return true;
        return waitFor(POLLIN, Clock::now() + timeout);
    }

    void closeTls()
    {
        if (m_ssl)
            SSL_shutdown(m_ssl); // best effort: the socket is non-blocking
    }

    bool is_readable() const override
    {
        return m_bufferedFrom < m_buffered || (m_ssl && SSL_pending(m_ssl) > 0) || waitFor(POLLIN, m_deadline);
    }

    bool is_writable() const override { return waitFor(POLLOUT, Clock::now() + kWriteTimeout); }

    // Request lines and headers are read a byte at a time: they come from a
    // buffer, not from one system call each.
    ssize_t read(char *ptr, size_t size) override
    {
        if (m_bufferedFrom == m_buffered) {
            if (size >= sizeof m_buffer)
                return receive(ptr, size);
            const ssize_t n = receive(m_buffer, sizeof m_buffer);
            if (n <= 0)
                return n;
            m_bufferedFrom = 0;
            m_buffered = size_t(n);
        }
        const size_t n = std::min(size, m_buffered - m_bufferedFrom);
        std::memcpy(ptr, m_buffer + m_bufferedFrom, n);
        m_bufferedFrom += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        const Clock::time_point deadline = Clock::now() + kWriteTimeout;
        for (;;) {
            if (m_ssl) {
                const int n = SSL_write(m_ssl, ptr, int(std::min<size_t>(size, INT_MAX)));
                if (n > 0)
                    return n;
                if (!waitAfterSslError(n, deadline))
                    return -1;
            } else {
                const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
                if (n >= 0)
                    return n;
                if (errno == EINTR)
                    continue;
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLOUT, deadline))
                    return -1;
            }
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            numericAddress(address, length, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            numericAddress(address, length, ip, port);
    }

    socket_t socket() const override { return m_fd; }

private:
    ssize_t receive(char *ptr, size_t size)
    {
        for (;;) {
            if (m_ssl) {
                const int n = SSL_read(m_ssl, ptr, int(std::min<size_t>(size, INT_MAX)));
                if (n > 0)
                    return n;
                if (SSL_get_error(m_ssl, n) == SSL_ERROR_ZERO_RETURN)
                    return 0;
                if (!waitAfterSslError(n, m_deadline))
                    return -1;
            } else {
                const ssize_t n = ::recv(m_fd, ptr, size, 0);
                if (n >= 0)
                    return n;
                if (errno == EINTR)
                    continue;
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLIN, m_deadline))
                    return -1;
            }
        }
    }

    bool waitFor(short events, Clock::time_point until) const
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0 || m_stopping())
                return false;
            pollfd p{m_fd, events, 0};
            const int r = ::poll(&p, 1, int(std::min(left, std::chrono::milliseconds(kStopCheck)).count()));
            if (r > 0)
                return !(p.revents & POLLNVAL);
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    bool waitAfterSslError(int result, Clock::time_point until) const
    {
        switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return waitFor(POLLIN, until);
        case SSL_ERROR_WANT_WRITE:
            return waitFor(POLLOUT, until);
        default:
            ERR_clear_error();
            return false;
        }
    }

    const int m_fd;
    SSL *const m_ssl;
    const std::function<bool()> m_stopping;
    Clock::time_point m_deadline = Clock::now();
    char m_buffer[4096];
    size_t m_bufferedFrom = 0;
    size_t m_buffered = 0;
};

// The listening socket's queue of connections not yet accepted.
class ListenQueue
{
public:
    virtual ~ListenQueue() = default;
    // httplib listens with a queue of 5: a burst of a few more connections
    // would wait for the kernel's retries (seconds) before being seen at all.
    virtual void widen() = 0;
};

// httplib's server with the connection handling replaced: the limits of the
// gate, deadlines, and keep-alive on our terms. Requests themselves are still
// parsed and routed by httplib (process_request).
template <class Base>
class GuardedServer final : public Base, public ListenQueue
{
public:
    template <class... Args>
    explicit GuardedServer(std::shared_ptr<AccountHttpServer::Gate> gate, Args &&...args)
        : Base(std::forward<Args>(args)...)
        , m_gate(std::move(gate))
    {
        const int workers = m_gate->limits.workers;
        this->new_task_queue = [workers] { return new httplib::ThreadPool(size_t(workers)); };
    }

    void widen() override
    {
        const socket_t sock = this->svr_sock_;
        if (sock != INVALID_SOCKET)
            ::listen(sock, SOMAXCONN);
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        const AccountHttpServer::Limits &limits = m_gate->limits;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        std::string address;
        int port = 0;
        if (::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0)
            numericAddress(peer, peerLength, address, port);
        if (!m_gate->admit(address)) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return false;
        }

        const int flags = ::fcntl(sock, F_GETFL);
        ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
        SSL *ssl = nullptr;
        if (SSL_CTX *context = tlsContext()) {
            ssl = SSL_new(context);
            if (ssl)
                SSL_set_fd(ssl, sock);
        }
        ConnectionStream stream(sock, ssl, [this] { return this->svr_sock_ == INVALID_SOCKET; });
        stream.setDeadline(Clock::now() + std::chrono::milliseconds(limits.requestDeadlineMs));

        bool ok = tlsContext() ? (ssl && stream.handshake()) : true;
        for (int i = 0; ok && i < limits.requestsPerConnection; ++i) {
            if (i > 0) {
                if (!stream.waitForRequest(std::chrono::milliseconds(limits.idleTimeoutMs)))
                    break;
                stream.setDeadline(Clock::now() + std::chrono::milliseconds(limits.requestDeadlineMs));
            }
            bool closed = false;
            ok = this->process_request(stream, i + 1 == limits.requestsPerConnection, closed, nullptr);
            if (closed)
                break;
        }

        if (ssl) {
            stream.closeTls();
            SSL_free(ssl);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        m_gate->release(address);
        return ok;
    }

    SSL_CTX *tlsContext() const
    {
        if constexpr (std::is_same_v<Base, httplib::SSLServer>)
            return this->ssl_context();
        return nullptr;
    }

    std::shared_ptr<AccountHttpServer::Gate> m_gate;
};

} // namespace

AccountHttpServer::AccountHttpServer(AccountService &service, const Limits &limits)
    : m_service(service)
    , m_limits(limits)
    , m_gate(std::make_shared<Gate>(limits))
    , m_server(std::make_unique<GuardedServer<httplib::Server>>(m_gate))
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
    auto tls = std::make_unique<GuardedServer<httplib::SSLServer>>(
        m_gate, QFile::encodeName(certificateFile).constData(), QFile::encodeName(keyFile).constData());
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

    const auto errorBody = [](httplib::Response &res, int code) {
        const QJsonObject body{{QStringLiteral("code"), code},
                               {QStringLiteral("msg"), AccountResult::text(code)},
                               {QStringLiteral("data"), QJsonObject()}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    };

    for (const QString &path : AccountPath::all()) {
        const bool hashes = checksPassword(path);
        s.Post(path.toStdString(), [this, path, hashes, errorBody](const httplib::Request &req, httplib::Response &res) {
            // Password hashing is slow by design and runs a few at a time:
            // more requests waiting for it would hold workers that other
            // requests need. Those are told to come back.
            if (hashes && ++m_gate->passwordRequests > m_limits.maxPasswordRequests) {
                --m_gate->passwordRequests;
                res.status = 503;
                res.set_header("Retry-After", "1");
                errorBody(res, AccountResult::Busy);
                return;
            }
            const AccountService::Reply reply = m_service.handle(
                path, QByteArray::fromStdString(req.body),
                QByteArray::fromStdString(req.get_header_value("Authorization")));
            if (hashes)
                --m_gate->passwordRequests;
            if (!reply.authorization.isEmpty())
                res.set_header("Authorization", reply.authorization.toStdString());
            res.set_content(QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString(),
                            "application/json");
        });
    }

    s.set_error_handler([errorBody](const httplib::Request &, httplib::Response &res) {
        if (res.status != 503)
            errorBody(res, AccountResult::WrongRequest);
    });
    s.set_exception_handler([errorBody](const httplib::Request &req, httplib::Response &res, std::exception_ptr) {
        qCWarning(lcAccountServer) << "request failed with an exception:" << req.path.c_str();
        res.status = 500;
        errorBody(res, AccountResult::WrongRequest);
    });
    s.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        qCDebug(lcAccountServer) << req.method.c_str() << req.path.c_str() << res.status;
    });
}

int AccountHttpServer::bind(const QString &host, int port)
{
    const std::string h = host.toStdString();
    const int bound = port == 0 ? m_server->bind_to_any_port(h) : (m_server->bind_to_port(h, port) ? port : -1);
    if (bound > 0)
        dynamic_cast<ListenQueue &>(*m_server).widen();
    return bound;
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
