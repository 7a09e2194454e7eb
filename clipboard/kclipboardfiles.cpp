#include "clipboard/kclipboardfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>
#include <QUrl>

#include <sys/stat.h>

QString KFileInfo::absolutePath() const
{
    QString path = basePath + QLatin1Char('/') + relativePath + QLatin1Char('/') + fileName;
    while (path.contains(QLatin1String("//"))) {
        path.replace(QLatin1String("//"), QLatin1String("/"));
    }
    return path;
}

namespace KClipboardFileList {

namespace {

KFileTime fileTimeFromTimespec(const struct timespec &time)
{
    if (time.tv_sec < 0) {
        return {};
    }
    const quint64 ticks = quint64(time.tv_sec) * 10000000ULL + quint64(time.tv_nsec) / 100 + kTicksFrom1601To1970;
    return ticksToFileTime(ticks);
}

void copyName(const QString &name, char16_t *target, int capacity)
{
    const int length = qMin(name.size(), capacity - 1);
    for (int i = 0; i < length; ++i) {
        target[i] = name.at(i).unicode();
    }
    target[length] = 0;
}

bool addItem(const QFileInfo &item, const QString &basePath, const QString &relativePath, const QString &canonicalRoot,
             KFileInfoList *list)
{
    if (!item.isFile() && !item.isDir()) {
        return true;
    }
    KFileInfo entry;
    entry.basePath = basePath;
    entry.relativePath = relativePath;
    entry.fileName = item.fileName();
    entry.isDir = item.isDir();
    if (!findData(item.absoluteFilePath(), &entry.findData)) {
        return true;   // gone since it was copied
    }
    std::copy(std::begin(entry.findData.cFileName), std::end(entry.findData.cFileName), std::begin(entry.displayName));
    if (list->size() >= kMaxItems) {
        return false;
    }
    list->append(entry);
    if (!entry.isDir) {
        return true;
    }

    const QString childRelativePath = relativePath + QLatin1Char('/') + entry.fileName;
    const QFileInfoList children = QDir(item.absoluteFilePath())
                                       .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    for (const QFileInfo &child : children) {
        if (child.isSymLink()) {
            // A link may point anywhere; only one that stays among the copied
            // items is listed, and a linked folder is never entered (loops).
            if (child.isDir() || !isInside(child.canonicalFilePath(), canonicalRoot)) {
                continue;
            }
        }
        if (!addItem(child, basePath, childRelativePath, canonicalRoot, list)) {
            return false;
        }
    }
    return true;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

quint32 parse32(const QJsonValue &value)
{
    quint64 number = 0;
    return parseUnsigned(value.toString(), 0xFFFFFFFFULL, &number) ? quint32(number) : 0;
}

KFileTime parseTime(const QJsonValue &value)
{
    quint64 number = 0;
    return parseUnsigned(value.toString(), ~0ULL, &number) ? ticksToFileTime(number) : KFileTime();
}

QString decimal(quint64 value)
{
    return QString::number(value);
}

} // namespace

bool isInside(const QString &canonicalPath, const QString &canonicalRoot)
{
    return canonicalPath == canonicalRoot
        || canonicalPath.startsWith(canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/'));
}

quint64 fileTimeToTicks(const KFileTime &time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

KFileTime ticksToFileTime(quint64 ticks)
{
    KFileTime time;
    time.dwLowDateTime = quint32(ticks & 0xFFFFFFFFULL);
    time.dwHighDateTime = quint32(ticks >> 32);
    return time;
}

KFileTime fileTimeFromMsecsSinceEpoch(qint64 msecs)
{
    if (msecs < 0) {
        return {};
    }
    return ticksToFileTime(quint64(msecs) * kTicksPerMillisecond + kTicksFrom1601To1970);
}

QByteArray percentDecode(const QByteArray &text)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    QByteArray decoded;
    decoded.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.append(text[i]);
    }
    return decoded;
}

QStringList pathsFromUriText(const QByteArray &text)
{
    // Each URL is cut out before it is decoded, so that an encoded line
    // break or "file:///" inside a name stays part of that name.
    static const QByteArray kFileScheme("file:///");
    QStringList paths;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        int start = line.indexOf(kFileScheme);
        while (start >= 0) {
            const int next = line.indexOf(kFileScheme, start + kFileScheme.size());
            const QByteArray encoded = line.mid(start + kFileScheme.size(), next < 0 ? -1 : next - start - kFileScheme.size());
            const QByteArray decoded = percentDecode(encoded);
            if (!decoded.contains('\0')) {
                paths << QLatin1Char('/') + QString::fromUtf8(decoded);
            }
            start = next;
        }
    }
    return paths;
}

bool findData(const QString &path, KFindData *out)
{
    struct stat status {};
    const QByteArray nativePath = QFile::encodeName(path);
    if (::stat(nativePath.constData(), &status) != 0) {
        return false;
    }
    const QFileInfo info(path);
    KFindData data;
    const bool isDir = S_ISDIR(status.st_mode);
    data.dwFileAttributes = isDir ? KFileAttributes::Directory : KFileAttributes::Archive;
    if (!(status.st_mode & S_IWUSR)) {
        data.dwFileAttributes |= KFileAttributes::ReadOnly;
    }
    if (info.fileName().startsWith(QLatin1Char('.'))) {
        data.dwFileAttributes |= KFileAttributes::Hidden;
    }
    const QDateTime birth = info.birthTime();
    data.ftCreationTime = birth.isValid() ? fileTimeFromMsecsSinceEpoch(birth.toMSecsSinceEpoch()) : fileTimeFromTimespec(status.st_mtim);
    data.ftLastAccessTime = fileTimeFromTimespec(status.st_atim);
    data.ftLastWriteTime = fileTimeFromTimespec(status.st_mtim);
    const quint64 size = isDir ? 0 : quint64(status.st_size);
    data.nFileSizeHigh = quint32(size >> 32);
    data.nFileSizeLow = quint32(size & 0xFFFFFFFFULL);
    copyName(info.fileName(), data.cFileName, 260);
    *out = data;
    return true;
}

bool build(const QStringList &paths, KClipboardFiles *out)
{
    KClipboardFiles files;
    bool first = true;
    for (const QString &path : paths) {
        const QFileInfo item(path);
        if (!item.exists()) {
            continue;
        }
        if (first) {
            files.basePath = item.absolutePath();
            first = false;
        }
        // An item from another folder keeps its own folder as its base, so
        // that its path stays right.
        if (!addItem(item, item.absolutePath(), QString(), item.canonicalFilePath(), &files.list)) {
            *out = KClipboardFiles();
            return false;
        }
    }
    *out = files;
    return true;
}

QJsonObject toJson(const KClipboardFiles &files)
{
    QJsonArray list;
    for (const KFileInfo &entry : files.list) {
        const KFindData &data = entry.findData;
        QJsonObject item;
        item.insert(QStringLiteral("dwFileAttributes"), decimal(data.dwFileAttributes));
        item.insert(QStringLiteral("ftCreationTime"), decimal(fileTimeToTicks(data.ftCreationTime)));
        item.insert(QStringLiteral("ftLastAccessTime"), decimal(fileTimeToTicks(data.ftLastAccessTime)));
        item.insert(QStringLiteral("ftLastWriteTime"), decimal(fileTimeToTicks(data.ftLastWriteTime)));
        item.insert(QStringLiteral("nFileSizeHigh"), decimal(data.nFileSizeHigh));
        item.insert(QStringLiteral("nFileSizeLow"), decimal(data.nFileSizeLow));
        item.insert(QStringLiteral("dwReserved0"), decimal(data.dwReserved0));
        item.insert(QStringLiteral("dwReserved1"), decimal(data.dwReserved1));
        item.insert(QStringLiteral("isDir"), entry.isDir);
        item.insert(QStringLiteral("basePath"), entry.basePath);
        item.insert(QStringLiteral("relativePath"), entry.relativePath);
        item.insert(QStringLiteral("fileName"), entry.fileName);
        list.append(item);
    }
    QJsonObject object;
    object.insert(QStringLiteral("basePath"), files.basePath);
    object.insert(QStringLiteral("list"), list);
    return object;
}

bool fromJson(const QJsonObject &object, KClipboardFiles *out, QString *error)
{
    auto fail = [out, error](const QString &reason) {
        *out = KClipboardFiles();
        if (error) {
            *error = reason;
        }
        return false;
    };

    KClipboardFiles files;
    files.basePath = object.value(QStringLiteral("basePath")).toString();
    if (files.basePath.contains(QChar(0))) {
        return fail(QStringLiteral("basePath holds NUL"));
    }
    const QJsonArray list = object.value(QStringLiteral("list")).toArray();
    if (list.size() > kMaxItems) {
        return fail(QStringLiteral("more than %1 items").arg(kMaxItems));
    }
    files.list.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject item = list.at(i).toObject();
        KFileInfo entry;
        KFindData &data = entry.findData;
        data.dwFileAttributes = parse32(item.value(QStringLiteral("dwFileAttributes")));
        data.ftCreationTime = parseTime(item.value(QStringLiteral("ftCreationTime")));
        data.ftLastAccessTime = parseTime(item.value(QStringLiteral("ftLastAccessTime")));
        data.ftLastWriteTime = parseTime(item.value(QStringLiteral("ftLastWriteTime")));
        data.nFileSizeHigh = parse32(item.value(QStringLiteral("nFileSizeHigh")));
        data.nFileSizeLow = parse32(item.value(QStringLiteral("nFileSizeLow")));
        data.dwReserved0 = parse32(item.value(QStringLiteral("dwReserved0")));
        data.dwReserved1 = parse32(item.value(QStringLiteral("dwReserved1")));
        entry.isDir = item.value(QStringLiteral("isDir")).toBool(false);
        entry.basePath = item.value(QStringLiteral("basePath")).toString();
        entry.relativePath = item.value(QStringLiteral("relativePath")).toString();
        entry.fileName = item.value(QStringLiteral("fileName")).toString();

        if (entry.basePath.contains(QChar(0))) {
            return fail(QStringLiteral("item %1: basePath holds NUL").arg(i));
        }
        if (!isPlainName(entry.fileName)) {
            return fail(QStringLiteral("item %1: fileName is not a plain name").arg(i));
        }
        if (!entry.relativePath.isEmpty()) {
            if (!entry.relativePath.startsWith(QLatin1Char('/'))) {
                return fail(QStringLiteral("item %1: relativePath does not start with /").arg(i));
            }
            const QStringList folders = entry.relativePath.mid(1).split(QLatin1Char('/'));
            for (const QString &folder : folders) {
                if (!isPlainName(folder)) {
                    return fail(QStringLiteral("item %1: relativePath leaves the list's folder").arg(i));
                }
            }
        }
        files.list.append(entry);
    }
    *out = files;
    return true;
}

bool parseUnsigned(const QString &text, quint64 max, quint64 *out)
{
    if (text.isEmpty() || text.size() > 20) {
        return false;
    }
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
        const quint64 digit = quint64(c.unicode() - '0');
        if (value > (max - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

} // namespace KClipboardFileList

void KOfferedFiles::set(const KClipboardFiles &files)
{
    QSet<QString> entries;
    QStringList roots;
    for (const KFileInfo &entry : files.list) {
        const QString canonical = QFileInfo(entry.absolutePath()).canonicalFilePath();
        if (canonical.isEmpty()) {
            continue;
        }
        entries.insert(canonical);
        if (entry.relativePath.isEmpty()) {
            roots << canonical;
        }
    }
    QMutexLocker locker(&mutex_);
    entries_ = entries;
    roots_ = roots;
}

void KOfferedFiles::clear()
{
    QMutexLocker locker(&mutex_);
    entries_.clear();
    roots_.clear();
}

QString KOfferedFiles::resolve(const QString &path) const
{
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)
        || path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return QString();
    }
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) {
        return QString();
    }
    QMutexLocker locker(&mutex_);
    if (!entries_.contains(canonical)) {
        return QString();
    }
    for (const QString &root : roots_) {
        if (KClipboardFileList::isInside(canonical, root)) {
            return canonical;
        }
    }
    return QString();
}
