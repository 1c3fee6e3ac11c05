/*
 * Translates a key press into a 16-bit key index by two independent routes. The first takes an
 * evdev code, or a native scan code reduced to one, and reads the index from an array that the
 * compiler expands from kEvdevKeys. The second searches kQtKeys for a Qt key value and uses a
 * keypad flag to separate keys that share one value. Both answer 0 for a key without a row, and
 * neither calls the other, so the choice and order of the routes lie with the caller. The tables
 * are constant, so calls need no setup and share no changing state.
 */
#include "keys/KeyCapture.h"

#include <algorithm>
#include <array>
#include <linux/input-event-codes.h>

#include <QtCore/qnamespace.h>

namespace tarvelon::keys {
namespace {

// X11 and Wayland number their key codes from the evdev code + 8.
constexpr uint32_t kNativeScanCodeOffset = 8;

// evdev codes 1-88 follow the set-1 make codes, with the key table's one
// exception: Num Lock is 0x145 and Pause (evdev 119) is 0x045.
// clang-format off
constexpr EvdevKey kEvdevKeys[] = {
    {KEY_ESC, 0x001},
    {KEY_1, 0x002}, {KEY_2, 0x003}, {KEY_3, 0x004}, {KEY_4, 0x005}, {KEY_5, 0x006},
    {KEY_6, 0x007}, {KEY_7, 0x008}, {KEY_8, 0x009}, {KEY_9, 0x00A}, {KEY_0, 0x00B},
    {KEY_MINUS, 0x00C}, {KEY_EQUAL, 0x00D}, {KEY_BACKSPACE, 0x00E}, {KEY_TAB, 0x00F},
    {KEY_Q, 0x010}, {KEY_W, 0x011}, {KEY_E, 0x012}, {KEY_R, 0x013}, {KEY_T, 0x014},
    {KEY_Y, 0x015}, {KEY_U, 0x016}, {KEY_I, 0x017}, {KEY_O, 0x018}, {KEY_P, 0x019},
    {KEY_LEFTBRACE, 0x01A}, {KEY_RIGHTBRACE, 0x01B}, {KEY_ENTER, 0x01C}, {KEY_LEFTCTRL, 0x01D},
    {KEY_A, 0x01E}, {KEY_S, 0x01F}, {KEY_D, 0x020}, {KEY_F, 0x021}, {KEY_G, 0x022},
    {KEY_H, 0x023}, {KEY_J, 0x024}, {KEY_K, 0x025}, {KEY_L, 0x026},
    {KEY_SEMICOLON, 0x027}, {KEY_APOSTROPHE, 0x028}, {KEY_GRAVE, 0x029}, {KEY_LEFTSHIFT, 0x02A},
    {KEY_BACKSLASH, 0x02B},
    {KEY_Z, 0x02C}, {KEY_X, 0x02D}, {KEY_C, 0x02E}, {KEY_V, 0x02F}, {KEY_B, 0x030},
    {KEY_N, 0x031}, {KEY_M, 0x032},
    {KEY_COMMA, 0x033}, {KEY_DOT, 0x034}, {KEY_SLASH, 0x035},
    {KEY_RIGHTSHIFT, 0x036}, // the first of the two Right Shift rows
    {KEY_KPASTERISK, 0x037}, {KEY_LEFTALT, 0x038}, {KEY_SPACE, 0x039}, {KEY_CAPSLOCK, 0x03A},
    {KEY_F1, 0x03B}, {KEY_F2, 0x03C}, {KEY_F3, 0x03D}, {KEY_F4, 0x03E}, {KEY_F5, 0x03F},
    {KEY_F6, 0x040}, {KEY_F7, 0x041}, {KEY_F8, 0x042}, {KEY_F9, 0x043}, {KEY_F10, 0x044},
    {KEY_NUMLOCK, 0x145}, {KEY_SCROLLLOCK, 0x046},
    {KEY_KP7, 0x047}, {KEY_KP8, 0x048}, {KEY_KP9, 0x049}, {KEY_KPMINUS, 0x04A},
    {KEY_KP4, 0x04B}, {KEY_KP5, 0x04C}, {KEY_KP6, 0x04D}, {KEY_KPPLUS, 0x04E},
    {KEY_KP1, 0x04F}, {KEY_KP2, 0x050}, {KEY_KP3, 0x051}, {KEY_KP0, 0x052}, {KEY_KPDOT, 0x053},
    {KEY_F11, 0x057}, {KEY_F12, 0x058},
    {KEY_RO, 0x073}, {KEY_HENKAN, 0x079}, {KEY_KATAKANAHIRAGANA, 0x070}, {KEY_MUHENKAN, 0x07B},
    {KEY_KPENTER, 0x11C}, {KEY_RIGHTCTRL, 0x11D}, {KEY_KPSLASH, 0x135},
    {KEY_SYSRQ, 0x137}, // Print Screen; Linux sends the same code for Alt+Print (Sys Req)
    {KEY_RIGHTALT, 0x138},
    {KEY_HOME, 0x147}, {KEY_UP, 0x148}, {KEY_PAGEUP, 0x149}, {KEY_LEFT, 0x14B},
    {KEY_RIGHT, 0x14D}, {KEY_END, 0x14F}, {KEY_DOWN, 0x150}, {KEY_PAGEDOWN, 0x151},
    {KEY_INSERT, 0x152}, {KEY_DELETE, 0x153},
    {KEY_MUTE, 0x120}, {KEY_VOLUMEDOWN, 0x12E}, {KEY_VOLUMEUP, 0x130},
    {KEY_POWER, 0x15E}, {KEY_PAUSE, 0x045},
    {KEY_KPCOMMA, 0x07E}, {KEY_HANGEUL, 0x072}, {KEY_HANJA, 0x071}, {KEY_YEN, 0x07D},
    {KEY_LEFTMETA, 0x15B}, {KEY_RIGHTMETA, 0x15C},
    {KEY_COMPOSE, 0x15D}, // the PC Menu key (HID Application)
    {KEY_STOP, 0x168}, {KEY_CALC, 0x121}, {KEY_SLEEP, 0x15F}, {KEY_WAKEUP, 0x163},
    {KEY_FILE, 0x16B},     // AL Local Machine Browser (USB keyboards)
    {KEY_MAIL, 0x16C}, {KEY_BOOKMARKS, 0x166},
    {KEY_COMPUTER, 0x16B}, // My Computer (PS/2 keyboards)
    {KEY_BACK, 0x16A}, {KEY_FORWARD, 0x169},
    {KEY_NEXTSONG, 0x119}, {KEY_PLAYPAUSE, 0x122}, {KEY_PREVIOUSSONG, 0x110}, {KEY_STOPCD, 0x124},
    {KEY_CONFIG, 0x16D},   // AL Consumer Control Configuration (USB keyboards)
    {KEY_HOMEPAGE, 0x132}, {KEY_REFRESH, 0x167},
    {KEY_F13, 0x064}, {KEY_SEARCH, 0x165},
    {KEY_MEDIA, 0x16D},    // Media Select (PS/2 keyboards)
    {KEY_BREAK, 0x146},
};
// clang-format on

constexpr bool SortedByEvdev()
{
    // Only the evdev codes are compared; the key indexes beside them jump about, as with Num
    // Lock's 0x145 between 0x044 and 0x046. Two neighbouring rows with the same code would still
    // count as sorted, so this check does not prove that codes are unique.
    return std::is_sorted(std::begin(kEvdevKeys), std::end(kEvdevKeys),
                          [](const EvdevKey& a, const EvdevKey& b) { return a.evdev < b.evdev; });
}

// KEY_MAX is itself a valid code, so the array needs one entry more than its value for that code
// to be a legal index.
constexpr std::size_t kEvdevLimit = KEY_MAX + 1;

// Spreads the short row list over an array indexed directly by evdev code, so that a lookup is one
// read instead of a search. If two rows had the same code, the later one would win.
constexpr std::array<uint16_t, kEvdevLimit> BuildEvdevMap()
{
    // The braces zero every entry, and that zero is what a code without a row later returns. For
    // the same reason no row may use 0 as its key index: it could not be told from a missing key.
    std::array<uint16_t, kEvdevLimit> map{};
    for (const EvdevKey& row : kEvdevKeys) {
        // KEY_HOME, evdev code 102, puts 0x147 into map[102]. Because the result initialises a
        // constexpr variable, a row whose code lay outside the array would stop the build rather
        // than write past its end. Several codes may lead to one key: KEY_FILE and KEY_COMPUTER
        // both store 0x16B.
        map[row.evdev] = row.key;
    }
    return map;
}

// Being constexpr, the map is finished before the program runs, so it can be used even from the
// constructors of other static objects.
constexpr std::array<uint16_t, kEvdevLimit> kEvdevMap = BuildEvdevMap();

// The fallback reads a Qt key as a key of a US layout: shifted symbols stand
// for the key that types them.
// clang-format off
constexpr QtKeyKey kQtKeys[] = {
    {.qtKey = Qt::Key_Escape, .key = 0x001},
    {.qtKey = Qt::Key_1, .key = 0x002, .keypadKey = 0x04F},
    {.qtKey = Qt::Key_2, .key = 0x003, .keypadKey = 0x050},
    {.qtKey = Qt::Key_3, .key = 0x004, .keypadKey = 0x051},
    {.qtKey = Qt::Key_4, .key = 0x005, .keypadKey = 0x04B},
    {.qtKey = Qt::Key_5, .key = 0x006, .keypadKey = 0x04C},
    {.qtKey = Qt::Key_6, .key = 0x007, .keypadKey = 0x04D},
    {.qtKey = Qt::Key_7, .key = 0x008, .keypadKey = 0x047},
    {.qtKey = Qt::Key_8, .key = 0x009, .keypadKey = 0x048},
    {.qtKey = Qt::Key_9, .key = 0x00A, .keypadKey = 0x049},
    {.qtKey = Qt::Key_0, .key = 0x00B, .keypadKey = 0x052},
    {.qtKey = Qt::Key_Exclam, .key = 0x002},
    {.qtKey = Qt::Key_At, .key = 0x003},
    {.qtKey = Qt::Key_NumberSign, .key = 0x004},
    {.qtKey = Qt::Key_Dollar, .key = 0x005},
    {.qtKey = Qt::Key_Percent, .key = 0x006},
    {.qtKey = Qt::Key_AsciiCircum, .key = 0x007},
    {.qtKey = Qt::Key_Ampersand, .key = 0x008},
    {.qtKey = Qt::Key_Asterisk, .key = 0x009, .keypadKey = 0x037},
    {.qtKey = Qt::Key_ParenLeft, .key = 0x00A},
    {.qtKey = Qt::Key_ParenRight, .key = 0x00B},
    {.qtKey = Qt::Key_Minus, .key = 0x00C, .keypadKey = 0x04A},
    {.qtKey = Qt::Key_Underscore, .key = 0x00C},
    {.qtKey = Qt::Key_Equal, .key = 0x00D},
    {.qtKey = Qt::Key_Plus, .key = 0x00D, .keypadKey = 0x04E},
    {.qtKey = Qt::Key_Backspace, .key = 0x00E},
    {.qtKey = Qt::Key_Tab, .key = 0x00F},
    {.qtKey = Qt::Key_Backtab, .key = 0x00F}, // Shift+Tab
    {.qtKey = Qt::Key_Q, .key = 0x010}, {.qtKey = Qt::Key_W, .key = 0x011},
    {.qtKey = Qt::Key_E, .key = 0x012}, {.qtKey = Qt::Key_R, .key = 0x013},
    {.qtKey = Qt::Key_T, .key = 0x014}, {.qtKey = Qt::Key_Y, .key = 0x015},
    {.qtKey = Qt::Key_U, .key = 0x016}, {.qtKey = Qt::Key_I, .key = 0x017},
    {.qtKey = Qt::Key_O, .key = 0x018}, {.qtKey = Qt::Key_P, .key = 0x019},
    {.qtKey = Qt::Key_BracketLeft, .key = 0x01A}, {.qtKey = Qt::Key_BraceLeft, .key = 0x01A},
    {.qtKey = Qt::Key_BracketRight, .key = 0x01B}, {.qtKey = Qt::Key_BraceRight, .key = 0x01B},
    {.qtKey = Qt::Key_Return, .key = 0x01C, .keypadKey = 0x11C},
    {.qtKey = Qt::Key_Enter, .key = 0x11C}, // Qt's name for the numeric pad's Enter
    {.qtKey = Qt::Key_Control, .key = 0x01D},
    {.qtKey = Qt::Key_A, .key = 0x01E}, {.qtKey = Qt::Key_S, .key = 0x01F},
    {.qtKey = Qt::Key_D, .key = 0x020}, {.qtKey = Qt::Key_F, .key = 0x021},
    {.qtKey = Qt::Key_G, .key = 0x022}, {.qtKey = Qt::Key_H, .key = 0x023},
    {.qtKey = Qt::Key_J, .key = 0x024}, {.qtKey = Qt::Key_K, .key = 0x025},
    {.qtKey = Qt::Key_L, .key = 0x026},
    {.qtKey = Qt::Key_Semicolon, .key = 0x027}, {.qtKey = Qt::Key_Colon, .key = 0x027},
    {.qtKey = Qt::Key_Apostrophe, .key = 0x028}, {.qtKey = Qt::Key_QuoteDbl, .key = 0x028},
    {.qtKey = Qt::Key_QuoteLeft, .key = 0x029}, {.qtKey = Qt::Key_AsciiTilde, .key = 0x029},
    {.qtKey = Qt::Key_Shift, .key = 0x02A},
    {.qtKey = Qt::Key_Backslash, .key = 0x02B}, {.qtKey = Qt::Key_Bar, .key = 0x02B},
    {.qtKey = Qt::Key_Z, .key = 0x02C}, {.qtKey = Qt::Key_X, .key = 0x02D},
    {.qtKey = Qt::Key_C, .key = 0x02E}, {.qtKey = Qt::Key_V, .key = 0x02F},
    {.qtKey = Qt::Key_B, .key = 0x030}, {.qtKey = Qt::Key_N, .key = 0x031},
    {.qtKey = Qt::Key_M, .key = 0x032},
    {.qtKey = Qt::Key_Comma, .key = 0x033, .keypadKey = 0x07E},
    {.qtKey = Qt::Key_Less, .key = 0x033},
    {.qtKey = Qt::Key_Period, .key = 0x034, .keypadKey = 0x053},
    {.qtKey = Qt::Key_Greater, .key = 0x034},
    {.qtKey = Qt::Key_Slash, .key = 0x035, .keypadKey = 0x135},
    {.qtKey = Qt::Key_Question, .key = 0x035},
    {.qtKey = Qt::Key_Alt, .key = 0x038},
    {.qtKey = Qt::Key_Space, .key = 0x039},
    {.qtKey = Qt::Key_CapsLock, .key = 0x03A},
    {.qtKey = Qt::Key_F1, .key = 0x03B}, {.qtKey = Qt::Key_F2, .key = 0x03C},
    {.qtKey = Qt::Key_F3, .key = 0x03D}, {.qtKey = Qt::Key_F4, .key = 0x03E},
    {.qtKey = Qt::Key_F5, .key = 0x03F}, {.qtKey = Qt::Key_F6, .key = 0x040},
    {.qtKey = Qt::Key_F7, .key = 0x041}, {.qtKey = Qt::Key_F8, .key = 0x042},
    {.qtKey = Qt::Key_F9, .key = 0x043}, {.qtKey = Qt::Key_F10, .key = 0x044},
    {.qtKey = Qt::Key_F11, .key = 0x057}, {.qtKey = Qt::Key_F12, .key = 0x058},
    {.qtKey = Qt::Key_F13, .key = 0x064},
    {.qtKey = Qt::Key_Pause, .key = 0x045},
    {.qtKey = Qt::Key_ScrollLock, .key = 0x046},
    {.qtKey = Qt::Key_NumLock, .key = 0x145},
    {.qtKey = Qt::Key_Print, .key = 0x137},
    {.qtKey = Qt::Key_SysReq, .key = 0x054},
    {.qtKey = Qt::Key_Home, .key = 0x147, .keypadKey = 0x047},
    {.qtKey = Qt::Key_Up, .key = 0x148, .keypadKey = 0x048},
    {.qtKey = Qt::Key_PageUp, .key = 0x149, .keypadKey = 0x049},
    {.qtKey = Qt::Key_Left, .key = 0x14B, .keypadKey = 0x04B},
    {.qtKey = Qt::Key_Clear, .key = 0x04C}, // the numeric pad's 5 with Num Lock off
    {.qtKey = Qt::Key_Right, .key = 0x14D, .keypadKey = 0x04D},
    {.qtKey = Qt::Key_End, .key = 0x14F, .keypadKey = 0x04F},
    {.qtKey = Qt::Key_Down, .key = 0x150, .keypadKey = 0x050},
    {.qtKey = Qt::Key_PageDown, .key = 0x151, .keypadKey = 0x051},
    {.qtKey = Qt::Key_Insert, .key = 0x152, .keypadKey = 0x052},
    {.qtKey = Qt::Key_Delete, .key = 0x153, .keypadKey = 0x053},
    {.qtKey = Qt::Key_AltGr, .key = 0x138},
    {.qtKey = Qt::Key_Meta, .key = 0x15B},
    {.qtKey = Qt::Key_Super_L, .key = 0x15B},
    {.qtKey = Qt::Key_Super_R, .key = 0x15C},
    {.qtKey = Qt::Key_Menu, .key = 0x15D},
    {.qtKey = Qt::Key_Hiragana_Katakana, .key = 0x070},
    {.qtKey = Qt::Key_Hangul_Hanja, .key = 0x071},
    {.qtKey = Qt::Key_Hangul, .key = 0x072},
    {.qtKey = Qt::Key_Henkan, .key = 0x079},
    {.qtKey = Qt::Key_Muhenkan, .key = 0x07B},
    {.qtKey = Qt::Key_yen, .key = 0x07D},
    {.qtKey = Qt::Key_VolumeMute, .key = 0x120},
    {.qtKey = Qt::Key_VolumeDown, .key = 0x12E},
    {.qtKey = Qt::Key_VolumeUp, .key = 0x130},
    {.qtKey = Qt::Key_MediaPlay, .key = 0x122},
    {.qtKey = Qt::Key_MediaTogglePlayPause, .key = 0x122},
    {.qtKey = Qt::Key_MediaStop, .key = 0x124},
    {.qtKey = Qt::Key_MediaPrevious, .key = 0x110},
    {.qtKey = Qt::Key_MediaNext, .key = 0x119},
    {.qtKey = Qt::Key_Calculator, .key = 0x121},
    {.qtKey = Qt::Key_HomePage, .key = 0x132},
    {.qtKey = Qt::Key_Search, .key = 0x165},
    {.qtKey = Qt::Key_Favorites, .key = 0x166},
    {.qtKey = Qt::Key_Refresh, .key = 0x167},
    {.qtKey = Qt::Key_Stop, .key = 0x168},
    {.qtKey = Qt::Key_Forward, .key = 0x169},
    {.qtKey = Qt::Key_Back, .key = 0x16A},
    {.qtKey = Qt::Key_Launch0, .key = 0x16B}, // XF86MyComputer
    {.qtKey = Qt::Key_LaunchMail, .key = 0x16C},
    {.qtKey = Qt::Key_LaunchMedia, .key = 0x16D},
    {.qtKey = Qt::Key_Tools, .key = 0x16D},   // XF86Tools, the keysym of KEY_CONFIG
    {.qtKey = Qt::Key_PowerOff, .key = 0x15E},
    {.qtKey = Qt::Key_Sleep, .key = 0x15F},
    {.qtKey = Qt::Key_WakeUp, .key = 0x163},
};
// clang-format on

} // namespace

// KeyFromEvdev would work with rows in any order, since it indexes the map. The order matters to
// whoever reads the rows through EvdevKeyTable, and a new row put in the wrong place fails here at
// compile time.
static_assert(SortedByEvdev(), "the capture table is kept in evdev order");

// The span views a static array, so it stays valid for the whole run and the caller owns nothing.
// Searching it by key index can find more than one row: 0x16D belongs to both KEY_CONFIG and
// KEY_MEDIA. A reverse lookup must therefore decide which of them it wants.
std::span<const EvdevKey> EvdevKeyTable()
{
    return kEvdevKeys;
}

uint16_t KeyFromEvdev(uint32_t code)
{
    // The limit is tested before the array is read, so any 32-bit value may be passed in. Code 69
    // (Num Lock) gives 0x145 and 119 (Pause) gives 0x045, while code 0 and other codes without a
    // row give 0.
    return code < kEvdevLimit ? kEvdevMap[code] : 0;
}

uint16_t KeyFromNativeScanCode(uint32_t nativeScanCode)
{
    // Scan code 8 would be evdev code 0, which has no key, and anything smaller would wrap round
    // in the unsigned subtraction below. Scan code 0 also stands for an event that carries no
    // native code, and the 0 returned for it lets the caller turn to KeyFromQtKey.
    if (nativeScanCode <= kNativeScanCodeOffset) {
        return 0;
    }
    // The Home key arrives as 110, becomes evdev code 102 and ends as 0x147.
    return KeyFromEvdev(nativeScanCode - kNativeScanCodeOffset);
}

// Here several rows may share a key index, because a symbol and its shifted form are typed by one
// key: Key_1 and Key_Exclam both give 0x002. The rows are not sorted by Qt value, so a reader has
// to scan them. A keypadKey of 0 means that the row has no separate key on the numeric pad.
std::span<const QtKeyKey> QtKeyTable()
{
    return kQtKeys;
}

// A Qt key value names a symbol or function rather than a position, so some detail is lost on this
// route. Key_Shift gives 0x02A and Key_Control 0x01D whichever side was pressed; the native scan
// code can tell the two sides apart.
uint16_t KeyFromQtKey(int qtKey, bool keypad)
{
    // The first matching row wins, so a second row for the same Qt key would never be reached.
    // Both of a key's meanings, main block and numeric pad, must therefore sit in one row.
    const auto* row = std::find_if(std::begin(kQtKeys), std::end(kQtKeys),
                                   [qtKey](const QtKeyKey& entry) { return entry.qtKey == qtKey; });
    // Reached by symbols that have no row in the US layout table, such as accented letters.
    if (row == std::end(kQtKeys)) {
        return 0;
    }
    // With the keypad flag set, Key_7 gives 0x047 instead of 0x008, and Key_Home gives 0x047 as
    // well, since it is the same physical key with Num Lock off. A row without a keypad key
    // ignores the flag: Key_Escape stays 0x001, and Key_Enter is 0x11C either way.
    return keypad && row->keypadKey != 0 ? row->keypadKey : row->key;
}

} // namespace tarvelon::keys
