#include "clipboard/kclipboardlog.h"

Q_LOGGING_CATEGORY(lcClipboard, "zb310a.clipboard")
