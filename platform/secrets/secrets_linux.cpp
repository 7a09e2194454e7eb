// glib headers use "signals" as a name: include them before any Qt header.
#include <libsecret/secret.h>

#include "platform/secrets/secrets.h"
#include "platform/secrets/secretbox.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/secrets/secretslog.h"

namespace platform {
namespace {

const char *const kPurposeAttr = "purpose";
const char *const kPurposeValue = "zb310a-token-key";

const SecretSchema *keySchema()
{
    static const SecretSchema schema = {
        "org.velko.ZB310ADriver.Key", SECRET_SCHEMA_NONE,
        {{kPurposeAttr, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// A locked keyring may want to prompt the user; a tray program started
// headless must not hang on that, so every call gets a deadline.
constexpr int kSecretServiceTimeoutMs = 5000;

template <typename Call>
auto withDeadline(Call call)
{
    GCancellable *cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::milliseconds(kSecretServiceTimeoutMs), [&] { return finished; }))
            g_cancellable_cancel(cancellable);
    });
    auto result = call(cancellable);
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    g_object_unref(cancellable);
    return result;
}

bool sessionBusPresent()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

QByteArray lookupServiceKey()
{
    if (!sessionBusPresent())
        return {};
    GError *error = nullptr;
    gchar *stored = withDeadline([&](GCancellable *c) {
        return secret_password_lookup_sync(keySchema(), c, &error, kPurposeAttr, kPurposeValue, nullptr);
    });
    if (error) {
        qCDebug(lcSecrets) << "Secret Service lookup failed:" << error->message;
        g_error_free(error);
        return {};
    }
    if (!stored)
        return {};
    const QByteArray key = QByteArray::fromBase64(QByteArray(stored));
    secret_password_free(stored);
    return key.size() == secretbox::kKeyBytes ? key : QByteArray();
}

bool storeServiceKey(const QByteArray &key)
{
    if (!sessionBusPresent())
        return false;
    GError *error = nullptr;
    const QByteArray text = key.toBase64();
    const gboolean ok = withDeadline([&](GCancellable *c) {
        return secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "ZB310ADriver account key",
                                          text.constData(), c, &error, kPurposeAttr, kPurposeValue, nullptr);
    });
    if (error) {
        qCDebug(lcSecrets) << "Secret Service store failed:" << error->message;
        g_error_free(error);
        return false;
    }
    return ok;
}

QString keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/ZB310ADriver/secret.key");
}

QByteArray readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the owner may read the key; tighten a file someone loosened.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                              | QFileDevice::WriteOther))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray key = file.read(secretbox::kKeyBytes + 1);
    return key.size() == secretbox::kKeyBytes ? key : QByteArray();
}

QByteArray createKeyFile(const QString &path, const QByteArray &key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: when another process created the key first, use that one.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return readKeyFile(path);
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
    ::close(fd);
    if (!written) {
        QFile::remove(path);
        qCWarning(lcSecrets) << "cannot write key file" << path;
        return {};
    }
    return key;
}

class LinuxSecrets final : public Secrets
{
public:
    QByteArray protect(const QByteArray &plain) override
    {
        const QByteArray key = userKey(true);
        return key.isEmpty() ? QByteArray() : secretbox::seal(plain, key);
    }

    std::optional<QByteArray> unprotect(const QByteArray &sealed) override
    {
        const QByteArray key = userKey(false);
        if (key.isEmpty())
            return std::nullopt;
        return secretbox::open(sealed, key);
    }

private:
    // Order: Secret Service, then the key file; a new key goes to the Secret
    // Service when it answers, else to the file.
    QByteArray userKey(bool create)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_key.isEmpty())
            return m_key;
        m_key = lookupServiceKey();
        if (m_key.isEmpty())
            m_key = readKeyFile(keyFilePath());
        if (m_key.isEmpty() && create) {
            const QByteArray fresh = secretbox::randomKey();
            if (fresh.isEmpty())
                return {};
            if (storeServiceKey(fresh))
                m_key = fresh;
            else
                m_key = createKeyFile(keyFilePath(), fresh);
        }
        return m_key;
    }

    std::mutex m_mutex;
    QByteArray m_key;
};

} // namespace

std::unique_ptr<Secrets> createLinuxSecrets()
{
    return std::make_unique<LinuxSecrets>();
}

} // namespace platform
