// libFuzzer harness: arbitrary request bodies and tokens on every path of the
// account service. Byte 0 picks the path, byte 1 the length of the token that
// follows; the rest is the body.

#include "tools/account-server/accountservice.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static AccountService *service = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("zb310a.accountserver.debug=false"));
        AccountServiceSettings s;
        s.databasePath = QStringLiteral(":memory:");
        s.outboxPath = QStringLiteral("/dev/null");
        s.versions.insert(QStringLiteral("ZB310ADriver"), {QStringLiteral("1.0.3"), QStringLiteral("https://x.example")});
        s.hashOpsLimit = 1;
        s.hashMemLimit = 8192;
        auto *svc = new AccountService(s);
        if (!svc->open())
            abort();
        // One account and one token to reach the paths behind the login.
        svc->handle(AccountPath::kRegister,
                    R"({"nickname":"Ann","email":"ann@example.com","password":"secret12","rePassword":"secret12"})", {});
        return svc;
    }();
    if (size < 2)
        return 0;
    const QStringList paths = AccountPath::all();
    const QString path = paths.value(data[0] % (paths.size() + 1)); // one past the end: unknown path
    const size_t tokenLength = qMin<size_t>(data[1], size - 2);
    const QByteArray token(reinterpret_cast<const char *>(data + 2), int(tokenLength));
    const QByteArray body(reinterpret_cast<const char *>(data + 2 + tokenLength), int(size - 2 - tokenLength));
    const AccountService::Reply reply = service->handle(path, body, token);
    if (!reply.body.value(QStringLiteral("code")).isDouble())
        abort(); // every answer carries a result code
    return 0;
}
