#ifndef KCLIPBOARDLOG_H
#define KCLIPBOARDLOG_H

#include <QLoggingCategory>

// The clipboard-sharing library's log lines ("zb310a.clipboard").
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
// The trace of the data object and stream a paste target reads ("zb310a.clipboard.ole").
Q_DECLARE_LOGGING_CATEGORY(lcClipboardOle)

#endif // KCLIPBOARDLOG_H
