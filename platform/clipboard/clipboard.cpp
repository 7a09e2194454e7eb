#include "platform/clipboard/clipboard.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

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

} // namespace platform
