#include "platform/clipboard/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>

namespace platform {
namespace {

Q_LOGGING_CATEGORY(lcClipboardLinux, "zb310a.platform.clipboard")

class LinuxClipboard final : public Clipboard
{
public:
    LinuxClipboard()
    {
        clipboard_ = QGuiApplication::clipboard();
        if (!clipboard_) {
            qCWarning(lcClipboardLinux) << "no clipboard: the program has no QGuiApplication";
            return;
        }
        // Only the CLIPBOARD selection: the primary selection (whatever is
        // highlighted) changes with every mouse drag and is not shared.
        connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                emit changed();
        });
    }

    const QMimeData *mimeData() const override
    {
        return clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    }

    void setMimeData(QMimeData *data) override
    {
        if (!clipboard_) {
            delete data;
            return;
        }
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    }

    void clear() override
    {
        if (clipboard_)
            clipboard_->clear(QClipboard::Clipboard);
    }

private:
    QClipboard *clipboard_ = nullptr;
};

} // namespace

std::unique_ptr<Clipboard> createLinuxClipboard()
{
    return std::make_unique<LinuxClipboard>();
}

} // namespace platform
