#include "platform/secrets/secrets.h"
#include "platform/secrets/secretbox.h"

namespace platform {
namespace {

class SimSecrets final : public Secrets
{
public:
    QByteArray protect(const QByteArray &plain) override { return secretbox::seal(plain, key()); }
    std::optional<QByteArray> unprotect(const QByteArray &sealed) override { return secretbox::open(sealed, key()); }

private:
    static QByteArray key() { return QByteArray(secretbox::kKeyBytes, '\x5a'); }
};

} // namespace

std::unique_ptr<Secrets> createSimSecrets()
{
    return std::make_unique<SimSecrets>();
}

} // namespace platform
