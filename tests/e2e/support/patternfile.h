#pragma once

// Large test files made fast and checked: shared by the file-paste scenario
// and its benchmark.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace e2e {

// Writes size pseudo-random bytes (xorshift from state, fast to make).
inline bool writePatternFile(const QString &path, qint64 size, quint64 state)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(4 * 1024 * 1024, '\0');
    for (qint64 written = 0; written < size;) {
        auto *words = reinterpret_cast<quint64 *>(block.data());
        for (int i = 0; i < block.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        const qint64 n = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n) {
            return false;
        }
        written += n;
    }
    return true;
}

// The file's SHA-256 in hex; empty when it cannot be read.
inline QByteArray sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace e2e
