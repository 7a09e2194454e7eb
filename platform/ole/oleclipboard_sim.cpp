#include "platform/ole/oleclipboard.h"

#include "platform/ole/pastedlist.h"

namespace platform {

SimOleClipboard::SimOleClipboard(const QString &root)
    : root_(root)
{
}
SimOleClipboard::~SimOleClipboard() = default;

ole::HRESULT SimOleClipboard::setClipboard(ole::IDataObject *object)
{
    std::shared_ptr<PastedList> list;
    QString error;
    if (object) {
        list = PastedList::open(object, &error);
    }
    std::shared_ptr<PastedList> previous;
    QMutexLocker locker(&mutex_);
    previous.swap(current_);
    current_ = list;
    error_ = error;
    ++serial_;
    locker.unlock();
    previous.reset();
    return (object && !list) ? ole::E_FAIL : ole::S_OK;
}

QStringList SimOleClipboard::pastedPaths() const
{
    QMutexLocker locker(&mutex_);
    QStringList paths;
    if (current_) {
        for (const QString &name : current_->topLevel()) {
            paths << QStringLiteral("%1/%2/%3").arg(root_).arg(serial_).arg(name);
        }
    }
    return paths;
}

QString SimOleClipboard::lastError() const
{
    QMutexLocker locker(&mutex_);
    return error_;
}

bool SimOleClipboard::contains(const QString &path) const
{
    return path == root_ || path.startsWith(root_ + QLatin1Char('/'));
}

std::shared_ptr<PastedList> SimOleClipboard::current() const
{
    QMutexLocker locker(&mutex_);
    return current_;
}

} // namespace platform
