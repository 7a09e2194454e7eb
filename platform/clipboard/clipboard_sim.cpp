#include "platform/clipboard/clipboard_sim.h"

#include <QMimeData>

namespace platform {

SimClipboard::SimClipboard() = default;
SimClipboard::~SimClipboard() = default;

const QMimeData *SimClipboard::mimeData() const
{
    return data_.get();
}

void SimClipboard::setMimeData(QMimeData *data)
{
    data_.reset(data);
    emit changed();
}

void SimClipboard::clear()
{
    data_.reset();
    emit changed();
}

} // namespace platform
