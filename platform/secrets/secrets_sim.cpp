#include "platform/secrets/secrets_sim.h"
#include "platform/secrets/secretbox.h"

namespace platform {

namespace {
QByteArray fixedKey()
{
    return QByteArray(secretbox::kKeyBytes, '\x5a');
}
} // namespace

QByteArray SimSecrets::protect(const QByteArray &plain)
{
    return secretbox::seal(plain, fixedKey());
}

std::optional<QByteArray> SimSecrets::unprotect(const QByteArray &sealed)
{
    return secretbox::open(sealed, fixedKey());
}

} // namespace platform
