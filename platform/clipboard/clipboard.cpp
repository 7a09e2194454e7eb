#include "platform/clipboard/clipboard.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_backendMutex;
std::unique_ptr<Clipboard> g_backend;
} // namespace

Clipboard &clipboard()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    if (!g_backend)
        g_backend = createLinuxClipboard();
    return *g_backend;
}

void setClipboard(std::unique_ptr<Clipboard> backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

} // namespace platform
