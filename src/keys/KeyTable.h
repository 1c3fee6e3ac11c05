// The key table: key index, record index, virtual-key code, HID usage, key
// code and display name of every key and key-like function.
//
// A key index names a key: its set-1 make code (0x100 or-ed for E0 keys),
// fixed slots in 0x100-0x17F for media, mouse and application functions, and
// 0x200 + slot for the 18 G-key slots. Every function here is a pure function
// of the constant table (and, for texts, of the language handed in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::keys {

// One of the 256 rows, indexed by record index.
struct KeyRow
{
    uint8_t vk = 0;
    uint8_t vkNumLockOff = 0;
    uint16_t keyCode = 0xFFFF; // 0xFFFF: empty row
    uint8_t usage = 0;
    std::string_view languageKey;
};

// The whole table, indexed by record index (row) 0-255.
std::span<const KeyRow, 256> KeyRows();

// Usage classes (HID usage pages as the keyboard names them).
inline constexpr uint8_t kUsageNone = 0;
inline constexpr uint8_t kUsageDesktop = 1;  // Generic Desktop system controls
inline constexpr uint8_t kUsageMouse = 2;    // mouse buttons and wheel
inline constexpr uint8_t kUsageKeyboard = 7; // Keyboard/Keypad page
inline constexpr uint8_t kUsageConsumer = 12;

struct KeyUsageInfo
{
    uint8_t usageClass = kUsageNone;
    uint16_t usage = 0;
    friend bool operator==(const KeyUsageInfo&, const KeyUsageInfo&) = default;
};

// Record index of a key: k up to 0xFF, k - 0x80 for 0x100-0x17F, k - 0x100
// for 0x200-0x2FF. Returns 0 for keys that have no record (0x180-0x1FF, 0x300+).
uint16_t KeyToRecord(uint16_t key);

// Key index of a record: r below 128, r + 0x80 for 128-255, 0x100 + r for the
// G-key area 256-511. Returns 0 for r >= 512.
uint16_t RecordToKey(uint16_t record);

// The row of a key index, or nullptr when the key has no row (G keys,
// 0x180-0x1FF, 0x300 and above).
const KeyRow* RowOf(uint16_t key);

// Key code of the key's row; 0xFFFF for an empty row or a key without a row.
uint16_t KeyCodeOf(uint16_t key);

// Key index of the first row (in row order) carrying `code`; 0 when none.
uint16_t KeyFromCode(uint16_t code);

// Display text of the first row carrying `code`; "" when no row carries it or
// that row has no language key.
std::string KeyCodeText(uint16_t code, const language::TextLookup& texts);

// Display name of a key: its language text, or the "UNKNOWN_KEY" text filled
// with the key index when the row has no language key or the text is empty.
std::string KeyName(uint16_t key, const language::TextLookup& texts);

// As KeyName, cut for a buffer of `capacity` characters including the
// terminator: at most capacity - 1 code points are kept ("" for capacity 0).
std::string KeyName(uint16_t key, const language::TextLookup& texts, std::size_t capacity);

// Language key of the key's row; "" when none.
std::string_view LanguageKeyOf(uint16_t key);

// Class and usage that a usage byte stands for (consumer bytes through the
// consumer list).
KeyUsageInfo UsageOfByte(uint8_t usageByte);

// Usage class and usage of a key; class 0 for keys without a usage.
KeyUsageInfo KeyUsage(uint16_t key);

// Key index of the first row whose usage byte stands for (usageClass, usage);
// 0 when none. Class 7 takes usages 0x01-0xFF that the usage byte coding
// reserves for no other class; class 1 takes 0x81-0x83; class 12 goes
// through the consumer list; any other class gives 0.
uint16_t KeyFromUsage(uint8_t usageClass, uint16_t usage);

// The VK map: the key a Windows virtual-key code stands for; 0 for none or a code above 0xFF.
uint16_t KeyFromVirtualKey(uint32_t vk);

// The raw VK map byte (0 none, 0x01-0x7F that key, 0x80-0xFF key 0x100 + byte - 0x80).
uint8_t VirtualKeyMapByte(uint32_t vk);

// The key of a Windows-style key message: `vk` its virtual-key code,
// `lParam` its parameter (make code in bits 16-23, extended flag in bit 24).
uint16_t KeyFromMessage(uint32_t vk, uint32_t lParam);

// True for keys a key hook sees only as a release (Sys Req, the Korean keys, Print Screen).
bool IsReleaseOnlyKey(uint16_t key);

// True for the 18 keys that stand for a consumer slot.
bool IsMediaKey(uint16_t key);

// Bit of a modifier key in a modifier byte (Left Ctrl 0x01 ... Right Win
// 0x80); 0 for any other key, Right Shift's second row 0x136 included.
uint8_t ModifierBitOf(uint16_t key);

// Key of the lowest modifier bit set in `bits`; 0 when none is set.
uint16_t ModifierKeyOf(uint8_t bits);

} // namespace tarvelon::keys
