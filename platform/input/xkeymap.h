#pragma once

#include <QtGlobal>

#include <string>
#include <unordered_map>
#include <vector>

typedef struct _XDisplay Display;

namespace platform {

// The X keyboard map as the input backends need it: which keycode to press
// for a virtual key in the active layout group (see VirtualKeyInfo for the
// rules). load() reads the map; the owner calls setGroup() when the active
// group changes and load() again when the map changes.
class XKeymap
{
public:
    // Round trips to the server; false without the XKB extension.
    bool load(Display *display);
    bool loaded() const { return m_loaded; }
    void invalidate() { m_loaded = false; }

    void setGroup(int group);
    int group() const { return m_group; }

    // The X keycode for the virtual key in the active group; 0 when the
    // keyboard has no such key.
    int keycodeFor(quint16 virtualKey) const;

private:
    struct Place
    {
        int keycode;
        int group;
        int level;
    };
    int activeGroupOf(int keycode) const;
    int find(const quint32 *syms, int count, bool activeGroup, bool baseLevelOnly) const;

    bool m_loaded = false;
    int m_group = 0;
    std::unordered_map<quint32, std::vector<Place>> m_places; // keysym -> keys, by keycode
    std::unordered_map<std::string, int> m_keycodeByName;
    std::vector<int> m_groupCount; // by keycode
};

} // namespace platform
