#include "platform/clipboard/clipboard.h"

#include <QMimeData>

namespace platform {
namespace {

class SimClipboard final : public Clipboard
{
public:
    const QMimeData *mimeData() const override { return data_.get(); }

    void setMimeData(QMimeData *data) override
    {
        data_.reset(data);
        emit changed();
    }

    void clear() override
    {
        data_.reset();
        emit changed();
    }

private:
    std::unique_ptr<QMimeData> data_;
};

} // namespace

std::unique_ptr<Clipboard> createSimClipboard()
{
    return std::make_unique<SimClipboard>();
}

} // namespace platform
