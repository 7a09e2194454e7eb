#include "platform/input/xkeymap.h"

#include "platform/input/virtualkeys.h"

#include <X11/XKBlib.h>
#include <cstring>
#include <X11/Xlib.h>

namespace platform {

bool XKeymap::load(Display *display)
{
    m_loaded = false;
    m_places.clear();
    m_keycodeByName.clear();
    m_groupCount.clear();

    XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
    if (!xkb)
        return false;
    if (XkbGetNames(display, XkbKeyNamesMask, xkb) != Success) {
        XkbFreeKeyboard(xkb, 0, True);
        return false;
    }
    m_groupCount.assign(size_t(xkb->max_key_code) + 1, 0);
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        const int groups = XkbKeyNumGroups(xkb, keycode);
        m_groupCount[size_t(keycode)] = groups;
        for (int group = 0; group < groups; ++group) {
            const int width = XkbKeyGroupWidth(xkb, keycode, group);
            for (int level = 0; level < width; ++level) {
                const KeySym sym = XkbKeySymEntry(xkb, keycode, level, group);
                if (sym != NoSymbol)
                    m_places[quint32(sym)].push_back({keycode, group, level});
            }
        }
        if (xkb->names && xkb->names->keys) {
            const char *name = xkb->names->keys[keycode].name;
            const std::string key(name, strnlen(name, XkbKeyNameLength));
            if (!key.empty() && !m_keycodeByName.count(key))
                m_keycodeByName[key] = keycode;
        }
    }
    XkbFreeKeyboard(xkb, 0, True);

    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        m_group = state.group;
    m_loaded = true;
    return true;
}

void XKeymap::setGroup(int group)
{
    m_group = group;
}

int XKeymap::activeGroupOf(int keycode) const
{
    const int groups = keycode < int(m_groupCount.size()) ? m_groupCount[size_t(keycode)] : 0;
    if (groups <= 0)
        return -1;
    // Keys with fewer groups than the active one wrap around, as XKB does
    // by default.
    return m_group % groups;
}

int XKeymap::find(const quint32 *syms, int count, bool activeGroup, bool baseLevelOnly) const
{
    for (int i = 0; i < count; ++i) {
        if (!syms[i])
            continue;
        auto it = m_places.find(syms[i]);
        if (it == m_places.end())
            continue;
        for (const Place &p : it->second) {
            if (baseLevelOnly && p.level != 0)
                continue;
            const bool inActive = p.group == activeGroupOf(p.keycode);
            if (inActive == activeGroup)
                return p.keycode;
        }
    }
    return 0;
}

int XKeymap::keycodeFor(quint16 virtualKey) const
{
    const VirtualKeyInfo *info = virtualKeyInfo(virtualKey);
    if (!info || !m_loaded)
        return 0;
    auto byName = [this, info]() {
        auto it = m_keycodeByName.find(info->keyName);
        return it == m_keycodeByName.end() ? 0 : it->second;
    };
    if (info->byPosition) {
        if (int keycode = byName())
            return keycode;
    }
    // The key that types the symbol without Shift in the active group, then
    // in another group (Ctrl+C on a Cyrillic group is the key of c in the
    // Latin one, as toolkits match shortcuts), then with Shift or AltGr.
    for (bool baseLevelOnly : {true, false}) {
        for (bool activeGroup : {true, false}) {
            if (int keycode = find(info->keysyms, 2, activeGroup, baseLevelOnly))
                return keycode;
        }
    }
    return byName();
}

} // namespace platform
