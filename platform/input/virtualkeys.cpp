#include "platform/input/virtualkeys.h"

#include <linux/input-event-codes.h>

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include <array>

namespace platform {

namespace {

struct Table
{
    std::array<VirtualKeyInfo, 256> keys{};

    void add(quint16 vk, quint32 sym1, quint32 sym2, const char *name, quint16 evdev, bool byPosition = false)
    {
        VirtualKeyInfo &k = keys[vk];
        k.virtualKey = vk;
        k.keysyms[0] = sym1;
        k.keysyms[1] = sym2;
        k.keyName = name;
        k.evdevCode = evdev;
        k.byPosition = byPosition;
    }

    Table()
    {
        // Letters and digits: the symbol first, the US position as fallback.
        // XKB names the alphanumeric positions by row and column; the Linux
        // code of a position is its X keycode minus 8.
        static const char *const letterNames[26] = {
            "AC01", "AB05", "AB03", "AC03", "AD03", "AC04", "AC05", "AC06", "AD08", "AC07", "AC08", "AC09", "AB07",
            "AB06", "AD09", "AD10", "AD01", "AD04", "AC02", "AD05", "AD07", "AB04", "AD02", "AB02", "AD06", "AB01"};
        static const quint16 letterCodes[26] = {
            KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
            KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
        for (int i = 0; i < 26; ++i)
            add(quint16('A' + i), quint32(XK_a + i), 0, letterNames[i], letterCodes[i]);
        static const char *const digitNames[10] = {"AE10", "AE01", "AE02", "AE03", "AE04",
                                                   "AE05", "AE06", "AE07", "AE08", "AE09"};
        static const quint16 digitCodes[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                               KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
        for (int i = 0; i < 10; ++i)
            add(quint16('0' + i), quint32(XK_0 + i), 0, digitNames[i], digitCodes[i]);

        add(8, XK_BackSpace, 0, "BKSP", KEY_BACKSPACE);
        add(9, XK_Tab, XK_ISO_Left_Tab, "TAB", KEY_TAB);
        add(13, XK_Return, 0, "RTRN", KEY_ENTER);
        add(16, XK_Shift_L, 0, "LFSH", KEY_LEFTSHIFT);
        add(17, XK_Control_L, 0, "LCTL", KEY_LEFTCTRL);
        add(18, XK_Alt_L, XK_Meta_L, "LALT", KEY_LEFTALT);
        add(19, XK_Pause, 0, "PAUS", KEY_PAUSE);
        add(20, XK_Caps_Lock, 0, "CAPS", KEY_CAPSLOCK);
        add(27, XK_Escape, 0, "ESC", KEY_ESC);
        add(32, XK_space, 0, "SPCE", KEY_SPACE);
        add(33, XK_Prior, 0, "PGUP", KEY_PAGEUP);
        add(34, XK_Next, 0, "PGDN", KEY_PAGEDOWN);
        add(35, XK_End, 0, "END", KEY_END);
        add(36, XK_Home, 0, "HOME", KEY_HOME);
        add(37, XK_Left, 0, "LEFT", KEY_LEFT);
        add(38, XK_Up, 0, "UP", KEY_UP);
        add(39, XK_Right, 0, "RGHT", KEY_RIGHT);
        add(40, XK_Down, 0, "DOWN", KEY_DOWN);
        add(44, XK_Print, 0, "PRSC", KEY_SYSRQ);
        add(45, XK_Insert, 0, "INS", KEY_INSERT);
        add(46, XK_Delete, 0, "DELE", KEY_DELETE);
        add(91, XK_Super_L, 0, "LWIN", KEY_LEFTMETA);
        add(92, XK_Super_R, 0, "RWIN", KEY_RIGHTMETA);
        add(93, XK_Menu, 0, "MENU", KEY_COMPOSE);
        static const quint16 keypadCodes[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                                KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
        static const char *const keypadNames[10] = {"KP0", "KP1", "KP2", "KP3", "KP4",
                                                    "KP5", "KP6", "KP7", "KP8", "KP9"};
        for (int i = 0; i < 10; ++i)
            add(quint16(96 + i), quint32(XK_KP_0 + i), 0, keypadNames[i], keypadCodes[i]);
        add(106, XK_KP_Multiply, 0, "KPMU", KEY_KPASTERISK);
        add(107, XK_KP_Add, 0, "KPAD", KEY_KPPLUS);
        add(109, XK_KP_Subtract, 0, "KPSU", KEY_KPMINUS);
        add(110, XK_KP_Decimal, XK_KP_Separator, "KPDL", KEY_KPDOT);
        add(111, XK_KP_Divide, 0, "KPDV", KEY_KPSLASH);
        static const quint16 functionCodes[24] = {
            KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
            KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
            KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};
        static const char *const functionNames[24] = {
            "FK01", "FK02", "FK03", "FK04", "FK05", "FK06", "FK07", "FK08", "FK09", "FK10", "FK11", "FK12",
            "FK13", "FK14", "FK15", "FK16", "FK17", "FK18", "FK19", "FK20", "FK21", "FK22", "FK23", "FK24"};
        for (int i = 0; i < 24; ++i)
            add(quint16(112 + i), quint32(XK_F1 + i), 0, functionNames[i], functionCodes[i]);
        add(144, XK_Num_Lock, 0, "NMLK", KEY_NUMLOCK);
        add(145, XK_Scroll_Lock, 0, "SCLK", KEY_SCROLLLOCK);
        add(160, XK_Shift_L, 0, "LFSH", KEY_LEFTSHIFT);
        add(161, XK_Shift_R, 0, "RTSH", KEY_RIGHTSHIFT);
        add(162, XK_Control_L, 0, "LCTL", KEY_LEFTCTRL);
        add(163, XK_Control_R, 0, "RCTL", KEY_RIGHTCTRL);
        add(164, XK_Alt_L, XK_Meta_L, "LALT", KEY_LEFTALT);
        add(165, XK_Alt_R, XK_ISO_Level3_Shift, "RALT", KEY_RIGHTALT);
        // Browser, volume, media and launch keys: XKB names them by their
        // X keycode on the evdev keycode set.
        add(166, XF86XK_Back, 0, "I166", KEY_BACK);
        add(167, XF86XK_Forward, 0, "I167", KEY_FORWARD);
        add(168, XF86XK_Reload, 0, "I181", KEY_REFRESH);
        add(169, XF86XK_Stop, 0, "I136", KEY_STOP);
        add(170, XF86XK_Search, 0, "I225", KEY_SEARCH);
        add(171, XF86XK_Favorites, 0, "I164", KEY_BOOKMARKS);
        add(172, XF86XK_HomePage, 0, "I180", KEY_HOMEPAGE);
        add(173, XF86XK_AudioMute, 0, "MUTE", KEY_MUTE);
        add(174, XF86XK_AudioLowerVolume, 0, "VOL-", KEY_VOLUMEDOWN);
        add(175, XF86XK_AudioRaiseVolume, 0, "VOL+", KEY_VOLUMEUP);
        add(176, XF86XK_AudioNext, 0, "I171", KEY_NEXTSONG);
        add(177, XF86XK_AudioPrev, 0, "I173", KEY_PREVIOUSSONG);
        add(178, XF86XK_AudioStop, 0, "I174", KEY_STOPCD);
        add(179, XF86XK_AudioPlay, XF86XK_AudioPause, "I172", KEY_PLAYPAUSE);
        add(180, XF86XK_Mail, 0, "I163", KEY_MAIL);
        add(181, XF86XK_AudioMedia, 0, "I234", KEY_MEDIA);
        add(182, XF86XK_MyComputer, 0, "I165", KEY_COMPUTER);
        add(183, XF86XK_Calculator, 0, "I148", KEY_CALC);
        // Punctuation: + - , . are defined by their symbol in every layout
        // ("=" is the US key of "+"); the others by their US position.
        add(187, XK_plus, XK_equal, "AE12", KEY_EQUAL);
        add(188, XK_comma, 0, "AB08", KEY_COMMA);
        add(189, XK_minus, 0, "AE11", KEY_MINUS);
        add(190, XK_period, 0, "AB09", KEY_DOT);
        add(186, XK_semicolon, 0, "AC10", KEY_SEMICOLON, true);
        add(191, XK_slash, 0, "AB10", KEY_SLASH, true);
        add(192, XK_grave, 0, "TLDE", KEY_GRAVE, true);
        add(219, XK_bracketleft, 0, "AD11", KEY_LEFTBRACE, true);
        add(220, XK_backslash, 0, "BKSL", KEY_BACKSLASH, true);
        add(221, XK_bracketright, 0, "AD12", KEY_RIGHTBRACE, true);
        add(222, XK_apostrophe, 0, "AC11", KEY_APOSTROPHE, true);
        add(226, XK_less, 0, "LSGT", KEY_102ND, true);
    }
};

} // namespace

const VirtualKeyInfo *virtualKeyInfo(quint16 virtualKey)
{
    static const Table table;
    if (virtualKey >= table.keys.size() || table.keys[virtualKey].virtualKey == 0)
        return nullptr;
    return &table.keys[virtualKey];
}

} // namespace platform
