// The paste target of a Linux desktop: a read-only FUSE file system that
// shows the pasted lists and reads each file through the list's stream.

#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include "platform/ole/oleclipboard.h"
#include "platform/ole/pastedlist.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPasteFs, "zb310a.platform.pastefs")

namespace platform {

namespace {

const char kMountFolder[] = "zb310a-paste";

QString runtimeFolder(const QString &given)
{
    if (!given.isEmpty()) {
        return given;
    }
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        return xdg;
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool unmountPath(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::umount2(native.constData(), MNT_DETACH) == 0) {
        return true;
    }
    // Without the right to unmount directly, the FUSE helper may.
    return QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), path}) == 0;
}

bool isMountPoint(const QString &path)
{
    struct stat self {};
    struct stat parent {};
    const QByteArray native = QFile::encodeName(path);
    const QByteArray up = QFile::encodeName(path + QStringLiteral("/.."));
    if (::stat(native.constData(), &self) != 0) {
        // A dead FUSE mount answers ENOTCONN.
        return errno == ENOTCONN;
    }
    return ::stat(up.constData(), &parent) == 0 && self.st_dev != parent.st_dev;
}

struct OpenFile
{
    std::shared_ptr<PastedList> list;
    int listId = 0;
    int index = -1;
};

class FuseOleClipboard final : public OleClipboard
{
public:
    explicit FuseOleClipboard(const QString &runtimeDir);
    ~FuseOleClipboard() override;

    ole::HRESULT setClipboard(ole::IDataObject *object) override;
    QStringList pastedPaths() const override;
    bool isAvailable() const override { return fuse_ != nullptr; }
    QString lastError() const override
    {
        QMutexLocker locker(&mutex_);
        return error_;
    }
    bool contains(const QString &path) const override;

    // File system operations.
    int getattr(const char *path, struct stat *st);
    int readdir(const char *path, void *buffer, fuse_fill_dir_t filler);
    int open(const char *path, struct fuse_file_info *fi);
    int read(char *buffer, size_t size, off_t offset, struct fuse_file_info *fi);
    int release(struct fuse_file_info *fi);
    void directoryOpened() { ++openDirectories_; }
    void directoryReleased() { --openDirectories_; }

private:
    // The kernel sends a handle's release after close() returns; unmounting
    // before it arrives would leave the file system's record of the handle
    // behind. Waits a short, bounded time for the handles still open.
    void awaitReleases();

    // The list and the entry a path names: entry -1 for a list's folder,
    // list null for the root. False when the path names nothing.
    bool resolve(const char *path, std::shared_ptr<PastedList> *list, int *listId, int *entry) const;
    void dropIfUnused(int listId);

    QString mountPoint_;
    struct fuse *fuse_ = nullptr;
    std::thread loop_;

    mutable QMutex mutex_;
    QString error_;
    QMap<int, std::shared_ptr<PastedList>> lists_;   // shown: the current one and those with open files
    QHash<int, int> openCount_;
    int currentId_ = 0;
    int nextId_ = 1;
    QHash<quint64, OpenFile> open_;
    quint64 nextHandle_ = 1;
    std::atomic<int> openDirectories_{0};
};

FuseOleClipboard *self()
{
    return static_cast<FuseOleClipboard *>(fuse_get_context()->private_data);
}

int opGetattr(const char *path, struct stat *st, struct fuse_file_info *)
{
    return self()->getattr(path, st);
}

int opReaddir(const char *path, void *buffer, fuse_fill_dir_t filler, off_t, struct fuse_file_info *, enum fuse_readdir_flags)
{
    return self()->readdir(path, buffer, filler);
}

int opOpen(const char *path, struct fuse_file_info *fi)
{
    return self()->open(path, fi);
}

int opRead(const char *, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    return self()->read(buffer, size, offset, fi);
}

int opRelease(const char *, struct fuse_file_info *fi)
{
    return self()->release(fi);
}

int opOpendir(const char *, struct fuse_file_info *)
{
    self()->directoryOpened();
    return 0;
}

int opReleasedir(const char *, struct fuse_file_info *)
{
    self()->directoryReleased();
    return 0;
}

void *opInit(struct fuse_conn_info *, struct fuse_config *config)
{
    // Paths come as they are; attributes are the list's own and may change
    // from one list to the next.
    config->use_ino = 0;
    config->kernel_cache = 0;
    config->attr_timeout = 1;
    config->entry_timeout = 1;
    config->negative_timeout = 0;
    return fuse_get_context()->private_data;
}

FuseOleClipboard::FuseOleClipboard(const QString &runtimeDir)
{
    const QString root = runtimeFolder(runtimeDir);
    if (root.isEmpty()) {
        error_ = QStringLiteral("file paste is off: no runtime folder ($XDG_RUNTIME_DIR) for its mount");
        qCWarning(lcPasteFs).noquote() << error_;
        return;
    }
    cleanStalePasteMounts(root);
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error_ = QStringLiteral("file paste is off: /dev/fuse cannot be opened (%1); text and images are still shared")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcPasteFs).noquote() << error_;
        return;
    }
    ::close(fd);

    static std::atomic<int> serial{0};
    mountPoint_ = QStringLiteral("%1/%2/%3-%4").arg(root, QLatin1String(kMountFolder)).arg(::getpid()).arg(++serial);
    if (!QDir().mkpath(mountPoint_)) {
        error_ = QStringLiteral("file paste is off: cannot make the mount folder %1").arg(mountPoint_);
        qCWarning(lcPasteFs).noquote() << error_;
        return;
    }
    QFile::setPermissions(QFileInfo(mountPoint_).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    static const struct fuse_operations operations = [] {
        struct fuse_operations ops {};
        ops.getattr = opGetattr;
        ops.readdir = opReaddir;
        ops.open = opOpen;
        ops.read = opRead;
        ops.release = opRelease;
        ops.opendir = opOpendir;
        ops.releasedir = opReleasedir;
        ops.init = opInit;
        return ops;
    }();
    const char *arguments[] = {"zb310a-paste", "-o", "ro,fsname=zb310a-paste,subtype=zb310a,default_permissions"};
    struct fuse_args args = FUSE_ARGS_INIT(3, const_cast<char **>(arguments));
    fuse_ = fuse_new(&args, &operations, sizeof(operations), this);
    // Option parsing copies the arguments into args; fuse_new keeps none of them.
    fuse_opt_free_args(&args);
    if (!fuse_) {
        error_ = QStringLiteral("file paste is off: the FUSE file system could not be made");
        qCWarning(lcPasteFs).noquote() << error_;
        QDir().rmdir(mountPoint_);
        return;
    }
    if (fuse_mount(fuse_, QFile::encodeName(mountPoint_).constData()) != 0) {
        error_ = QStringLiteral("file paste is off: %1 could not be mounted").arg(mountPoint_);
        qCWarning(lcPasteFs).noquote() << error_;
        fuse_destroy(fuse_);
        fuse_ = nullptr;
        QDir().rmdir(mountPoint_);
        return;
    }
    struct fuse *fuse = fuse_;
    loop_ = std::thread([fuse]() {
        // The file system's threads take no signals meant for the program.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        fuse_loop_mt(fuse, 0);
    });
    qCInfo(lcPasteFs).noquote() << "paste target mounted at" << mountPoint_;
}

FuseOleClipboard::~FuseOleClipboard()
{
    if (fuse_) {
        awaitReleases();
        // Unmounting ends the loop once the requests in progress are answered.
        fuse_exit(fuse_);
        fuse_unmount(fuse_);
        if (loop_.joinable()) {
            loop_.join();
        }
        fuse_destroy(fuse_);
        fuse_ = nullptr;
        if (isMountPoint(mountPoint_)) {
            unmountPath(mountPoint_);
        }
        QDir().rmdir(mountPoint_);
        qCInfo(lcPasteFs).noquote() << "paste target unmounted from" << mountPoint_;
    }
    QMutexLocker locker(&mutex_);
    open_.clear();
    lists_.clear();
}

void FuseOleClipboard::awaitReleases()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        bool filesOpen = false;
        {
            QMutexLocker locker(&mutex_);
            filesOpen = !open_.isEmpty();
        }
        if (!filesOpen && openDirectories_.load() <= 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

ole::HRESULT FuseOleClipboard::setClipboard(ole::IDataObject *object)
{
    std::shared_ptr<PastedList> list;
    QString error;
    if (object && fuse_) {
        list = PastedList::open(object, &error);
    } else if (object) {
        error = lastError();
    }
    std::shared_ptr<PastedList> dropped;
    QMutexLocker locker(&mutex_);
    if (currentId_ && openCount_.value(currentId_) == 0) {
        dropped = lists_.take(currentId_);
    }
    currentId_ = 0;
    if (list) {
        currentId_ = nextId_++;
        lists_.insert(currentId_, list);
        error_.clear();
    } else if (object) {
        error_ = error;
    }
    locker.unlock();
    dropped.reset();   // releases the data object outside the lock
    if (object && !list) {
        qCWarning(lcPasteFs).noquote() << "pasted list refused:" << error;
        return ole::E_FAIL;
    }
    return ole::S_OK;
}

QStringList FuseOleClipboard::pastedPaths() const
{
    QMutexLocker locker(&mutex_);
    QStringList paths;
    const auto list = lists_.value(currentId_);
    if (list) {
        for (const QString &name : list->topLevel()) {
            paths << QStringLiteral("%1/%2/%3").arg(mountPoint_).arg(currentId_).arg(name);
        }
    }
    return paths;
}

bool FuseOleClipboard::contains(const QString &path) const
{
    if (mountPoint_.isEmpty()) {
        return false;
    }
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(mountPoint_).absolutePath();
    // Any program's paste mount: two copies of this program never offer each other's.
    return clean == parent || clean.startsWith(parent + QLatin1Char('/'));
}

bool FuseOleClipboard::resolve(const char *path, std::shared_ptr<PastedList> *list, int *listId, int *entry) const
{
    const QString text = QString::fromUtf8(path);
    *entry = -1;
    *listId = 0;
    list->reset();
    if (text == QLatin1String("/")) {
        return true;
    }
    const int slash = text.indexOf(QLatin1Char('/'), 1);
    bool ok = false;
    const int id = text.mid(1, slash < 0 ? -1 : slash - 1).toInt(&ok);
    if (!ok) {
        return false;
    }
    QMutexLocker locker(&mutex_);
    *list = lists_.value(id);
    if (!*list) {
        return false;
    }
    *listId = id;
    if (slash < 0) {
        return true;
    }
    *entry = (*list)->find(text.mid(slash + 1));
    return *entry >= 0;
}

int FuseOleClipboard::getattr(const char *path, struct stat *st)
{
    std::memset(st, 0, sizeof(*st));
    std::shared_ptr<PastedList> list;
    int listId = 0;
    int entry = -1;
    if (!resolve(path, &list, &listId, &entry)) {
        return -ENOENT;
    }
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    if (entry < 0) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        return 0;
    }
    const PastedList::Entry &item = list->entries().at(entry);
    st->st_mode = item.isDir ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    st->st_nlink = item.isDir ? 2 : 1;
    st->st_size = off_t(item.size);
    st->st_blocks = off_t((item.size + 511) / 512);
    st->st_mtim.tv_sec = item.modifiedMsecs / 1000;
    st->st_mtim.tv_nsec = (item.modifiedMsecs % 1000) * 1000000;
    st->st_atim.tv_sec = item.accessedMsecs / 1000;
    st->st_ctim = st->st_mtim;
    return 0;
}

int FuseOleClipboard::readdir(const char *path, void *buffer, fuse_fill_dir_t filler)
{
    std::shared_ptr<PastedList> list;
    int listId = 0;
    int entry = -1;
    if (!resolve(path, &list, &listId, &entry)) {
        return -ENOENT;
    }
    filler(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    filler(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    if (!list) {
        QMutexLocker locker(&mutex_);
        for (auto it = lists_.constBegin(); it != lists_.constEnd(); ++it) {
            filler(buffer, QByteArray::number(it.key()).constData(), nullptr, 0, fuse_fill_dir_flags(0));
        }
        return 0;
    }
    QString folder;
    if (entry >= 0) {
        const PastedList::Entry &item = list->entries().at(entry);
        if (!item.isDir) {
            return -ENOTDIR;
        }
        folder = item.path;
    }
    for (const QString &name : list->children(folder)) {
        filler(buffer, name.toUtf8().constData(), nullptr, 0, fuse_fill_dir_flags(0));
    }
    return 0;
}

int FuseOleClipboard::open(const char *path, struct fuse_file_info *fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY) {
        return -EROFS;
    }
    std::shared_ptr<PastedList> list;
    int listId = 0;
    int entry = -1;
    if (!resolve(path, &list, &listId, &entry) || entry < 0) {
        return -ENOENT;
    }
    if (list->entries().at(entry).isDir) {
        return -EISDIR;
    }
    // Opening again tries a file whose last read failed once more.
    list->openFile(entry);
    QMutexLocker locker(&mutex_);
    const quint64 handle = nextHandle_++;
    open_.insert(handle, OpenFile{list, listId, entry});
    ++openCount_[listId];
    fi->fh = handle;
    fi->keep_cache = 0;
    return 0;
}

int FuseOleClipboard::read(char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    OpenFile file;
    {
        QMutexLocker locker(&mutex_);
        file = open_.value(fi->fh);
    }
    if (!file.list) {
        return -EBADF;
    }
    const qint64 result = file.list->read(file.index, offset, buffer, qint64(size));
    return int(result);
}

int FuseOleClipboard::release(struct fuse_file_info *fi)
{
    std::shared_ptr<PastedList> dropped;
    {
        QMutexLocker locker(&mutex_);
        const OpenFile file = open_.take(fi->fh);
        if (!file.list) {
            return 0;
        }
        if (--openCount_[file.listId] <= 0) {
            openCount_.remove(file.listId);
            if (file.listId != currentId_) {
                dropped = lists_.take(file.listId);
            }
        }
    }
    return 0;
}

} // namespace

std::unique_ptr<OleClipboard> createFuseOleClipboard(const QString &runtimeDir)
{
    return std::make_unique<FuseOleClipboard>(runtimeDir);
}

int cleanStalePasteMounts(const QString &runtimeDir)
{
    const QDir folder(runtimeFolder(runtimeDir) + QLatin1Char('/') + QLatin1String(kMountFolder));
    if (!folder.exists()) {
        return 0;
    }
    int removed = 0;
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        bool ok = false;
        const int pid = name.section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (!ok || pid <= 0) {
            continue;
        }
        if (::kill(pid, 0) == 0 || errno == EPERM) {
            continue;   // its program still runs
        }
        const QString path = folder.filePath(name);
        if (isMountPoint(path)) {
            unmountPath(path);
        }
        if (QDir().rmdir(path)) {
            ++removed;
            qCInfo(lcPasteFs).noquote() << "removed the stale paste mount" << path;
        }
    }
    return removed;
}

} // namespace platform
