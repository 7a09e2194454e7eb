#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/ole/ole.h"

namespace platform {

class PastedList;

// Where a delayed-rendering file list goes to be pasted: the system's OLE
// clipboard. It keeps a reference to the data object it holds and reads the
// files through its streams only when a paste target reads them.
//
// Linux: a FUSE file system mounted for this program under
// $XDG_RUNTIME_DIR/zb310a-paste; each list is a folder in it, and the
// desktop clipboard gets file URLs of the list's items (pastedPaths()), so a
// file manager's paste, or cp, is the paste. Simulated: the list stays in
// process (SimOleClipboard::current()).
class OleClipboard
{
public:
    virtual ~OleClipboard() = default;

    // Holds object's list for pasting (with a reference of its own) and lets
    // the previous one go; files of it that are open keep reading. Null only
    // lets go. S_OK; E_FAIL when file paste is not possible here or the
    // list is refused (lastError() says why).
    virtual ole::HRESULT setClipboard(ole::IDataObject *object) = 0;
    // Local paths of the top-level items of the list held; empty when none.
    virtual QStringList pastedPaths() const = 0;
    // Whether file lists can be pasted here at all.
    virtual bool isAvailable() const = 0;
    virtual QString lastError() const = 0;
    // Whether a local path lies inside what this clipboard shows (a list
    // copied from there is not this computer's to offer).
    virtual bool contains(const QString &path) const = 0;
};

// The FUSE paste target. runtimeDir: where the mount folder goes ("" for
// $XDG_RUNTIME_DIR, or the user's runtime folder). Mounts left by a program
// that was killed are removed first. Without /dev/fuse the object exists but
// isAvailable() is false.
std::unique_ptr<OleClipboard> createFuseOleClipboard(const QString &runtimeDir = QString());

// Removes the mounts and folders under runtimeDir/zb310a-paste whose
// program no longer runs; returns how many it removed.
int cleanStalePasteMounts(const QString &runtimeDir);

class SimOleClipboard final : public OleClipboard
{
public:
    // root: the folder its pasted paths are named under (nothing is made there).
    explicit SimOleClipboard(const QString &root = QStringLiteral("/zb310a-sim-paste"));
    ~SimOleClipboard() override;

    ole::HRESULT setClipboard(ole::IDataObject *object) override;
    QStringList pastedPaths() const override;
    bool isAvailable() const override { return true; }
    QString lastError() const override;
    bool contains(const QString &path) const override;

    // The list held, read as a paste target reads it.
    std::shared_ptr<PastedList> current() const;

private:
    mutable QMutex mutex_;
    std::shared_ptr<PastedList> current_;
    QString error_;
    int serial_ = 0;
    const QString root_;
};

} // namespace platform
