#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

namespace platform {

// Per-user data protection: seals small secrets (the account token) so that
// they can be stored in a settings file without being readable there.
//
// Sealed form (text, safe inside an INI value):
//   "zb1:" + base64(nonce[24] || XSalsa20-Poly1305 ciphertext+tag)
// e.g. "zb1:q0Sh...==". Anything else, or a value sealed under another key,
// does not unseal.
class Secrets
{
public:
    virtual ~Secrets() = default;

    // Returns the sealed form, or an empty array when sealing is impossible
    // (no key could be obtained).
    virtual QByteArray protect(const QByteArray &plain) = 0;

    // Returns the plain value, or nothing when the value is not sealed by
    // this user's key or was altered.
    virtual std::optional<QByteArray> unprotect(const QByteArray &sealed) = 0;
};

// The backend in use is platform::secrets() (platform/services.h); the
// simulated backend is in secrets_sim.h.

// Linux: key kept in the Secret Service when a session bus offers one, else in
// a 0600 file in the user's configuration folder.
std::unique_ptr<Secrets> createLinuxSecrets();

} // namespace platform
