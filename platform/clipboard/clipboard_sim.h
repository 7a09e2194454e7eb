#pragma once

#include <memory>

#include "platform/clipboard/clipboard.h"

namespace platform {

// A clipboard that exists only in this process: each one is a clipboard of
// its own, so one process can play several computers. setMimeData() from a
// test plays "another program copied this"; changed() is emitted at once.
class SimClipboard final : public Clipboard
{
public:
    SimClipboard();
    ~SimClipboard() override;

    const QMimeData *mimeData() const override;
    void setMimeData(QMimeData *data) override;
    void clear() override;

private:
    std::unique_ptr<QMimeData> data_;
};

} // namespace platform
