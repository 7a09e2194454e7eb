#include "platform/secrets/secrets.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_backendMutex;
std::unique_ptr<Secrets> g_backend;
} // namespace

Secrets &secrets()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    if (!g_backend)
        g_backend = createLinuxSecrets();
    return *g_backend;
}

void setSecrets(std::unique_ptr<Secrets> backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

} // namespace platform
