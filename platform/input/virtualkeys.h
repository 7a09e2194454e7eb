#pragma once

#include <QtGlobal>

namespace platform {

// How a virtual key is found on a keyboard.
//
// Most keys are found by their symbol in the current layout (keysyms, in
// order of preference), so that 'C' is the key that types c wherever the
// layout puts it. Punctuation keys whose virtual key is defined by position
// (the OEM keys ;/`[\]' and the key left of Z) are found by their position
// first. When the layout has no key with the symbol (a Cyrillic-only layout
// has no c), the key at the virtual key's US position is used, as Windows
// layouts do for such letters: keyName is that position's XKB name and
// evdevCode its Linux input code.
struct VirtualKeyInfo
{
    quint16 virtualKey = 0;
    quint32 keysyms[2] = {0, 0};
    bool byPosition = false;
    const char *keyName = "";
    quint16 evdevCode = 0;
};

// nullptr for a virtual key the program cannot synthesise.
const VirtualKeyInfo *virtualKeyInfo(quint16 virtualKey);

} // namespace platform
