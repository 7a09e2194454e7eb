#ifndef KCLIPBOARDLOG_H
#define KCLIPBOARDLOG_H

#include <QLoggingCategory>

// The clipboard-sharing library's log lines ("zb310a.clipboard").
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)

#endif // KCLIPBOARDLOG_H
