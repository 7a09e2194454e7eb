#include "clipboard/kclipboardlog.h"

Q_LOGGING_CATEGORY(lcClipboard, "zb310a.clipboard")
Q_LOGGING_CATEGORY(lcClipboardOle, "zb310a.clipboard.ole", QtInfoMsg)
