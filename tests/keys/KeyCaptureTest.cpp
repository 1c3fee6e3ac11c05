/*
 * Checks the translation of Linux input codes, native scan codes and Qt keys into the program's
 * own key numbers. Two tests walk the evdev table and compare it with the key rows, one does the
 * same for the Qt table, and the others run fixed cases through the lookup functions, where 0
 * stands for no key. The tests share only the constant list of intended duplicates, so they can
 * run in any order.
 */
#include "keys/KeyCapture.h"

#include "keys/KeyTable.h"
#include "keys/KeyTableData.h"

#include <linux/input-event-codes.h>
#include <map>
#include <set>
#include <vector>

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

namespace tarvelon::keys {
namespace {

// Keys reached from two hardware codes on purpose: USB and PS/2 keyboards send
// different codes for My Computer and the media player key.
const std::map<uint16_t, std::set<uint16_t>> kIntendedDuplicates = {
    {0x16B, {KEY_FILE, KEY_COMPUTER}},
    {0x16D, {KEY_CONFIG, KEY_MEDIA}},
};

TEST(KeyCaptureTable, EveryMappedKeyHasARowAndOneCodeUnlessIntended)
{
    std::map<uint16_t, std::set<uint16_t>> codesOfKey;
    std::set<uint16_t> codes;
    for (const EvdevKey& row : EvdevKeyTable()) {
        // insert reports false for a code already seen, so a code listed in two rows fails here.
        EXPECT_TRUE(codes.insert(row.evdev).second) << "evdev " << row.evdev << " twice";
        EXPECT_NE(KeyCodeOf(row.key), kEmptyKeyCode) << "evdev " << row.evdev << " maps to key without a row";
        codesOfKey[row.key].insert(row.evdev);
    }
    // Visits keys that have at least one code; keys with none are the next test's concern.
    for (const auto& [key, keyCodes] : codesOfKey) {
        const auto intended = kIntendedDuplicates.find(key);
        if (intended != kIntendedDuplicates.end()) {
            // The whole set is compared, so a missing code fails as well as an extra one.
            EXPECT_EQ(keyCodes, intended->second) << "key " << key;
        } else {
            EXPECT_EQ(keyCodes.size(), 1u) << "key " << key;
        }
    }
}

TEST(KeyCaptureTable, CoversTheOrdinaryKeysAndTheMediaKeys)
{
    std::set<uint16_t> mapped;
    for (const EvdevKey& row : EvdevKeyTable()) {
        mapped.insert(row.key);
    }
    for (const KeyRowDef& def : kOrdinaryRows) {
        // 0x136 is the second Right Shift row; the hardware reaches the first.
        if (def.key != 0x136) {
            EXPECT_TRUE(mapped.contains(def.key)) << "no code for key " << def.key;
        }
    }
    for (const uint16_t media : kMediaKeySet) {
        EXPECT_TRUE(mapped.contains(media)) << "no code for media key " << media;
    }
    // Pins the exception made above: a code that began to map to 0x136 would fail here.
    EXPECT_FALSE(mapped.contains(0x136));
}

struct CodeCase
{
    // Wider than a key number so that a value far past the last code, 0x7FFFFFFF, can be tried.
    uint32_t evdev;
    uint16_t key;
};

TEST(KeyCapture, EvdevCodesAndNativeScanCodes)
{
    // Keys that differ only by 0x100 are both listed, such as Enter 0x01C and keypad Enter 0x11C.
    // The zeros cover real codes without a key, such as KEY_102ND, and values at and past KEY_MAX.
    const CodeCase cases[] = {
        {KEY_A, 0x01E},         {KEY_RIGHTCTRL, 0x11D},  {KEY_LEFTMETA, 0x15B},
        {KEY_RIGHTMETA, 0x15C}, {KEY_SYSRQ, 0x137},      {KEY_KPENTER, 0x11C},
        {KEY_ENTER, 0x01C},     {KEY_COMPOSE, 0x15D},    {KEY_NUMLOCK, 0x145},
        {KEY_PAUSE, 0x045},     {KEY_RIGHTSHIFT, 0x036}, {KEY_F12, 0x058},
        {KEY_KP7, 0x047},       {KEY_HOME, 0x147},       {KEY_MUTE, 0x120},
        {KEY_VOLUMEUP, 0x130},  {KEY_102ND, 0},          {KEY_F24, 0},
        {KEY_MAX, 0},           {KEY_MAX + 1, 0},        {0x7FFFFFFF, 0},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(KeyFromEvdev(c.evdev), c.key) << "evdev " << c.evdev;
        // A native scan code is the evdev code plus 8: KEY_A is 30, so 38 must give 0x01E too. The
        // limit leaves out only 0x7FFFFFFF.
        if (c.evdev < 0x10000) {
            EXPECT_EQ(KeyFromNativeScanCode(c.evdev + 8), c.key) << "native " << c.evdev + 8;
        }
    }
    EXPECT_EQ(KeyFromNativeScanCode(0), 0);       // no hardware code
    EXPECT_EQ(KeyFromNativeScanCode(8), 0);       // evdev 0, KEY_RESERVED
    EXPECT_EQ(KeyFromNativeScanCode(3), 0);       // below the offset
    EXPECT_EQ(KeyFromNativeScanCode(38), 0x01E);  // X11 keycode of A
    EXPECT_EQ(KeyFromNativeScanCode(107), 0x137); // X11 keycode of Print
}

struct QtCase
{
    int qtKey;
    bool keypad;
    uint16_t key;
};

TEST(KeyCapture, QtKeyFallback)
{
    // The keypad flag separates keys that share a Qt key: Key_7 gives 0x008 without it and 0x047
    // with it. Shifted symbols lead to the key that types them on a US layout, so Key_Asterisk
    // without the flag is 0x009, the 8 key.
    const QtCase cases[] = {
        {Qt::Key_A, false, 0x01E},
        {Qt::Key_X, false, 0x02D},
        {Qt::Key_7, false, 0x008},
        {Qt::Key_7, true, 0x047},
        {Qt::Key_0, true, 0x052},
        {Qt::Key_Home, false, 0x147},
        {Qt::Key_Home, true, 0x047},
        {Qt::Key_Return, false, 0x01C},
        {Qt::Key_Enter, false, 0x11C},
        {Qt::Key_Return, true, 0x11C},
        {Qt::Key_Asterisk, true, 0x037},
        {Qt::Key_Asterisk, false, 0x009},
        {Qt::Key_Slash, true, 0x135},
        {Qt::Key_Exclam, false, 0x002},
        {Qt::Key_Print, false, 0x137},
        {Qt::Key_Super_L, false, 0x15B},
        {Qt::Key_Menu, false, 0x15D},
        {Qt::Key_Control, false, 0x01D},
        {Qt::Key_NumLock, false, 0x145},
        {Qt::Key_VolumeMute, false, 0x120},
        {Qt::Key_F13, false, 0x064},
        {Qt::Key_Escape, true, 0x001},
        {Qt::Key_unknown, false, 0},
        {Qt::Key_F35, false, 0},
        {0, false, 0},
    };
    for (const QtCase& c : cases) {
        EXPECT_EQ(KeyFromQtKey(c.qtKey, c.keypad), c.key)
            << "Qt key " << std::hex << c.qtKey << " keypad " << c.keypad;
    }
}

TEST(KeyCapture, QtTableNamesKeysThatHaveRows)
{
    std::set<int> qtKeys;
    for (const QtKeyKey& row : QtKeyTable()) {
        EXPECT_TRUE(qtKeys.insert(row.qtKey).second) << "Qt key " << std::hex << row.qtKey << " twice";
        EXPECT_NE(KeyCodeOf(row.key), kEmptyKeyCode) << "Qt key " << std::hex << row.qtKey;
        // A keypadKey of 0 means the row names no separate keypad key.
        if (row.keypadKey != 0) {
            EXPECT_NE(KeyCodeOf(row.keypadKey), kEmptyKeyCode) << "Qt key " << std::hex << row.qtKey;
        }
    }
}

// The media keys arrive as media keys through both paths, so the editors let them through.
TEST(KeyCapture, MediaKeysAreRecognisedAsMedia)
{
    for (const uint32_t code : {KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_PLAYPAUSE, KEY_NEXTSONG,
                                KEY_PREVIOUSSONG, KEY_STOPCD, KEY_CALC, KEY_MAIL, KEY_HOMEPAGE, KEY_SEARCH}) {
        EXPECT_TRUE(IsMediaKey(KeyFromEvdev(code))) << "evdev " << code;
    }
    for (const int qtKey : {Qt::Key_VolumeMute, Qt::Key_VolumeUp, Qt::Key_MediaTogglePlayPause,
                            Qt::Key_MediaNext, Qt::Key_Back, Qt::Key_LaunchMail}) {
        EXPECT_TRUE(IsMediaKey(KeyFromQtKey(qtKey, false))) << "Qt key " << std::hex << qtKey;
    }
}

} // namespace
} // namespace tarvelon::keys
