#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QMimeData;

namespace platform {

// The desktop's clipboard (on X11 the CLIPBOARD selection, not the primary
// selection): what another program copied, and what this program puts there.
//
// Contents are MIME data. The forms the clipboard-sharing library reads and
// writes:
//   text            "text/plain" (UTF-8)
//   image           Qt's image data; "image/png" when the owner offers it
//   file list       "text/uri-list" ("file:///home/u/a%20b.txt\r\n" per item)
//                   and "x-special/gnome-copied-files" ("copy\nfile:///...")
//   secret marker   "x-kde-passwordManagerHint" = "secret" (a password manager's
//                   entry that must not leave the computer)
//
// Lives on the thread that created it (the GUI thread for the Linux backend);
// call it there only.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    ~Clipboard() override = default;

    // The current contents, owned by the clipboard (valid until the next
    // change); null when the clipboard is empty or unreadable.
    virtual const QMimeData *mimeData() const = 0;
    // Replaces the contents and takes ownership of data. This program then owns
    // the clipboard until another program copies something.
    virtual void setMimeData(QMimeData *data) = 0;
    virtual void clear() = 0;
    // Whether this is the desktop's own clipboard, which other programs
    // (file managers) read; false for a clipboard of this process only.
    virtual bool isDesktop() const { return false; }

signals:
    // The contents changed, whoever changed them (this process included).
    void changed();
};

// MIME data that offers local files the way file managers do: "text/uri-list"
// (CRLF after each URL), "x-special/gnome-copied-files" ("copy", then one URL
// a line) and the paths as text.
QMimeData *createFileListMimeData(const QStringList &paths);

// Linux: the desktop's clipboard through Qt (X11, or Wayland through Qt's own
// plugin). Works once the program has a QGuiApplication; without one the
// clipboard stays empty and takes nothing. Each call makes a new view of the
// one desktop clipboard. The simulated one: SimClipboard (clipboard_sim.h).
std::unique_ptr<Clipboard> createLinuxClipboard();

} // namespace platform
