#include "platform/clipboard/clipboard.h"

#include <QMimeData>
#include <QUrl>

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

QMimeData *createFileListMimeData(const QStringList &paths)
{
    QByteArray uriList;
    QByteArray gnome("copy");
    QStringList plain;
    for (const QString &path : paths) {
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        uriList += url + "\r\n";
        gnome += "\n" + url;
        plain << path;
    }
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    data->setText(plain.join(QLatin1Char('\n')));
    return data;
}

void setClipboard(std::unique_ptr<Clipboard> backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

} // namespace platform
