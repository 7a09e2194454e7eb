#include "platform/secrets/secretbox.h"

#include <sodium.h>

namespace platform::secretbox {

namespace {
const QByteArray kPrefix = QByteArrayLiteral("zb1:");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

static_assert(kKeyBytes == crypto_secretbox_KEYBYTES);

QByteArray randomKey()
{
    if (!sodiumReady())
        return {};
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

QByteArray seal(const QByteArray &plain, const QByteArray &key)
{
    if (!sodiumReady() || key.size() != kKeyBytes)
        return {};
    QByteArray box(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()), size_t(plain.size()),
                          nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return kPrefix + box.toBase64();
}

std::optional<QByteArray> open(const QByteArray &sealed, const QByteArray &key)
{
    if (!sodiumReady() || key.size() != kKeyBytes || !sealed.startsWith(kPrefix))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray &box = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const int cipherLen = box.size() - int(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherLen - int(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, size_t(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace platform::secretbox
