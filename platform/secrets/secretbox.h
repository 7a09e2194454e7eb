#pragma once

#include <QByteArray>
#include <optional>

namespace platform::secretbox {

inline constexpr int kKeyBytes = 32; // crypto_secretbox_KEYBYTES

// Authenticated encryption with a fresh random nonce; shared by the backends.
QByteArray seal(const QByteArray &plain, const QByteArray &key);
std::optional<QByteArray> open(const QByteArray &sealed, const QByteArray &key);
QByteArray randomKey();

} // namespace platform::secretbox
