#pragma once

#include "platform/secrets/secrets.h"

namespace platform {

// Simulated secrets: a fixed key, for tests and demo runs. Same sealed form
// as the Linux backend, so a value sealed here never opens there.
class SimSecrets final : public Secrets
{
public:
    QByteArray protect(const QByteArray &plain) override;
    std::optional<QByteArray> unprotect(const QByteArray &sealed) override;
};

} // namespace platform
