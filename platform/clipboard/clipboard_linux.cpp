#include "platform/clipboard/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMimeData>
#include <QX11Info>

namespace platform {
namespace {

class LinuxClipboard final : public Clipboard
{
public:
    // The registry may make this before the program has its QGuiApplication,
    // or in a program that never has one: the desktop clipboard is reached
    // on first use.
    LinuxClipboard() { attach(); }

    const QMimeData *mimeData() const override
    {
        const_cast<LinuxClipboard *>(this)->attach();
        return clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    }

    void setMimeData(QMimeData *data) override
    {
        attach();
        if (!clipboard_) {
            delete data;
            return;
        }
        refreshServerTime();
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    }

    bool isDesktop() const override { return true; }

    void clear() override
    {
        attach();
        if (!clipboard_)
            return;
        refreshServerTime();
        clipboard_->clear(QClipboard::Clipboard);
    }

protected:
    void connectNotify(const QMetaMethod &signal) override
    {
        Q_UNUSED(signal);
        attach();
    }

private:
    void attach()
    {
        if (clipboard_ || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        clipboard_ = QGuiApplication::clipboard();
        // Only the CLIPBOARD selection: the primary selection (whatever is
        // highlighted) changes with every mouse drag and is not shared.
        connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                emit changed();
        });
    }

    // X11 takes the clipboard for the time a program gives, and Qt gives the
    // time of the last input event it saw. A program that sets the clipboard
    // without input of its own (content from the peer) would give a time
    // older than the last copy: the X server ignores such a request, and
    // other Qt programs take it for an old one. A fresh server time avoids both.
    static void refreshServerTime()
    {
        if (QX11Info::isPlatformX11())
            QX11Info::setAppTime(QX11Info::getTimestamp());
    }

    QClipboard *clipboard_ = nullptr;
};

} // namespace

std::unique_ptr<Clipboard> createLinuxClipboard()
{
    return std::make_unique<LinuxClipboard>();
}

} // namespace platform
