#include "keys/KeyTable.h"

#include "keys/KeyTableData.h"
#include "language/TextFormat.h"
#include "language/TextLookup.h"

#include <algorithm>
#include <array>

namespace tarvelon::keys {
namespace {

constexpr std::size_t kRowCount = 256;

constexpr uint16_t RowToKey(std::size_t row)
{
    return static_cast<uint16_t>(row < 128 ? row : row + 0x80);
}

// Row of a key index that has one; kRowCount otherwise.
constexpr std::size_t RowIndexOf(uint16_t key)
{
    if (key <= 0x0FF) {
        return key;
    }
    if (key >= 0x100 && key <= 0x17F) {
        return key - 0x80u;
    }
    return kRowCount;
}

constexpr std::array<KeyRow, kRowCount> BuildRows()
{
    std::array<KeyRow, kRowCount> rows{};
    for (const auto& defs :
         {std::span<const KeyRowDef>(kOrdinaryRows), std::span<const KeyRowDef>(kSpecialRows)}) {
        for (const KeyRowDef& def : defs) {
            rows[RowIndexOf(def.key)] =
                KeyRow{def.vk, def.vkNumLockOff, def.keyCode, def.usage, def.languageKey};
        }
    }
    return rows;
}

constexpr std::array<KeyRow, kRowCount> kRows = BuildRows();

// Every described row lands on a row of its own, and only there.
static_assert([] {
    std::size_t described = 0;
    for (const KeyRow& row : kRows) {
        described += row.keyCode != kEmptyKeyCode ? 1 : 0;
    }
    return described == kOrdinaryRowCount + kSpecialRowCount;
}());

// The VK map's stated choices where the virtual-key column is ambiguous or
// names mouse buttons and application functions that a key hook never sees.
struct VkChoice
{
    uint8_t vk;
    uint16_t key;
};
//
// The codes of zoom out, zoom in, Word and Excel (0x8B, 0x8C, 0x9C, 0x9D) keep
// the keys whose rows carry them. Mapping them to 0x152-0x155 (their usage
// bytes read as map bytes) would capture zoom out as Insert and the other
// three as keys without a row.
// clang-format off
constexpr VkChoice kVkChoices[] = {
    {0x0D, 0x01C}, // VK_RETURN: the main Enter, not the numeric pad's
    {0x2C, 0x137}, // VK_SNAPSHOT: Print Screen, not Sys Req
    {0xA1, 0x036}, // VK_RSHIFT: the first Right Shift row
    {0x10, 0x02A}, // VK_SHIFT
    {0x11, 0x01D}, // VK_CONTROL
    {0x12, 0x038}, // VK_MENU
    {0xE2, 0x056}, // VK_OEM_102: the 102nd key, which has no row
    // Mouse buttons and the functions without a usage: no key.
    {0x01, 0}, {0x02, 0}, {0x04, 0},
    {0x88, 0}, {0x89, 0}, {0x8A, 0},
    {0x97, 0}, {0x98, 0}, {0x99, 0}, {0x9A, 0}, {0x9B, 0}, {0x9E, 0}, {0x9F, 0},
};
// clang-format on

constexpr uint8_t MapByteOf(uint16_t key)
{
    return static_cast<uint8_t>(key < 0x80 ? key : 0x80 + (key - 0x100));
}

constexpr uint16_t KeyOfMapByte(uint8_t byte)
{
    return static_cast<uint16_t>(byte < 0x80 ? byte : 0x100 + (byte - 0x80));
}

// The virtual-key column read backwards, first row first, then the choices.
constexpr std::array<uint8_t, 256> BuildVkMap()
{
    std::array<uint8_t, 256> map{};
    for (std::size_t row = 0; row < kRowCount; ++row) {
        const uint8_t vk = kRows[row].vk;
        if (kRows[row].keyCode != kEmptyKeyCode && vk != 0 && vk != 0xFF && map[vk] == 0) {
            map[vk] = MapByteOf(RowToKey(row));
        }
    }
    for (const VkChoice& choice : kVkChoices) {
        map[choice.vk] = MapByteOf(choice.key);
    }
    return map;
}

constexpr std::array<uint8_t, 256> kVkMap = BuildVkMap();

// First key (in row order) of each usage byte, for the decoders' hot path.
constexpr std::array<uint16_t, 256> BuildKeyOfUsageByte()
{
    std::array<uint16_t, 256> keys{};
    for (std::size_t row = kRowCount; row-- > 0;) {
        keys[kRows[row].usage] = RowToKey(row);
    }
    return keys;
}

constexpr std::array<uint16_t, 256> kKeyOfUsageByte = BuildKeyOfUsageByte();

std::size_t CodePointPrefixBytes(std::string_view text, std::size_t codePoints)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < codePoints && pos < text.size(); ++n) {
        ++pos;
        // A code point runs on over its continuation bytes (at most three).
        for (int more = 0; more < 3 && pos < text.size() && (static_cast<uint8_t>(text[pos]) & 0xC0) == 0x80;
             ++more) {
            ++pos;
        }
    }
    return pos;
}

} // namespace

std::span<const KeyRow, 256> KeyRows()
{
    return kRows;
}

uint16_t KeyToRecord(uint16_t key)
{
    if (key <= 0x0FF) {
        return key;
    }
    if (key <= 0x17F) {
        return static_cast<uint16_t>(key - 0x80);
    }
    if (key >= 0x200 && key <= 0x2FF) {
        return static_cast<uint16_t>(key - 0x100);
    }
    return 0;
}

uint16_t RecordToKey(uint16_t record)
{
    if (record < kRowCount) {
        return RowToKey(record);
    }
    if (record < 512) {
        return static_cast<uint16_t>(0x100 + record);
    }
    return 0;
}

const KeyRow* RowOf(uint16_t key)
{
    const std::size_t row = RowIndexOf(key);
    return row < kRowCount ? &kRows[row] : nullptr;
}

uint16_t KeyCodeOf(uint16_t key)
{
    const KeyRow* row = RowOf(key);
    return row ? row->keyCode : kEmptyKeyCode;
}

uint16_t KeyFromCode(uint16_t code)
{
    if (code == kEmptyKeyCode) {
        return 0;
    }
    for (std::size_t row = 0; row < kRowCount; ++row) {
        if (kRows[row].keyCode == code) {
            return RowToKey(row);
        }
    }
    return 0;
}

std::string KeyCodeText(uint16_t code, const language::TextLookup& texts)
{
    const uint16_t key = KeyFromCode(code);
    if (key == 0) {
        return {};
    }
    const std::string_view languageKey = LanguageKeyOf(key);
    return languageKey.empty() ? std::string() : texts.Text(languageKey);
}

std::string KeyName(uint16_t key, const language::TextLookup& texts)
{
    const std::string_view languageKey = LanguageKeyOf(key);
    if (!languageKey.empty()) {
        std::string name = texts.Text(languageKey);
        if (!name.empty()) {
            return name;
        }
    }
    return language::FormatText(texts.Text("UNKNOWN_KEY"), static_cast<long long>(key));
}

std::string KeyName(uint16_t key, const language::TextLookup& texts, std::size_t capacity)
{
    if (capacity == 0) {
        return {};
    }
    std::string name = KeyName(key, texts);
    name.resize(CodePointPrefixBytes(name, capacity - 1));
    return name;
}

std::string_view LanguageKeyOf(uint16_t key)
{
    const KeyRow* row = RowOf(key);
    return row ? row->languageKey : std::string_view();
}

KeyUsageInfo UsageOfByte(uint8_t usageByte)
{
    if (usageByte == 0x00 || usageByte == 0xFF) {
        return {};
    }
    if (usageByte >= 0x81 && usageByte <= 0x83) {
        return {kUsageDesktop, usageByte};
    }
    if (usageByte >= 0xC0 && usageByte <= 0xDF) {
        return {kUsageConsumer, kConsumerUsages[usageByte - 0xC0]};
    }
    if (usageByte >= 0xF1 && usageByte <= 0xF8) {
        return {kUsageMouse, usageByte};
    }
    return {kUsageKeyboard, usageByte};
}

KeyUsageInfo KeyUsage(uint16_t key)
{
    const KeyRow* row = RowOf(key);
    return row ? UsageOfByte(row->usage) : KeyUsageInfo{};
}

uint16_t KeyFromUsage(uint8_t usageClass, uint16_t usage)
{
    uint8_t usageByte = 0;
    switch (usageClass) {
    case kUsageKeyboard:
        // A keyboard usage whose byte the coding gives to another class (the
        // mouse, consumer and system bytes) names no key: taking the other
        // class's key would turn a keyboard usage into a click or a media key.
        if (usage > 0xFF || UsageOfByte(static_cast<uint8_t>(usage)).usageClass != kUsageKeyboard) {
            return 0;
        }
        usageByte = static_cast<uint8_t>(usage);
        break;
    case kUsageDesktop:
        usageByte = (usage >= 0x81 && usage <= 0x83) ? static_cast<uint8_t>(usage) : 0;
        break;
    case kUsageConsumer: {
        const auto slot = std::find(kConsumerUsages.begin(), kConsumerUsages.end(), usage);
        usageByte =
            slot == kConsumerUsages.end() ? 0 : static_cast<uint8_t>(0xC0 + (slot - kConsumerUsages.begin()));
        break;
    }
    default:
        return 0;
    }
    return usageByte == 0 ? 0 : kKeyOfUsageByte[usageByte];
}

uint8_t VirtualKeyMapByte(uint32_t vk)
{
    return vk < kVkMap.size() ? kVkMap[vk] : 0;
}

uint16_t KeyFromVirtualKey(uint32_t vk)
{
    return KeyOfMapByte(VirtualKeyMapByte(vk));
}

uint16_t KeyFromMessage(uint32_t vk, uint32_t lParam)
{
    const auto m = static_cast<uint16_t>((lParam >> 16) & 0x1FF);
    if (m == 0x036) {
        return 0x036; // Right Shift, whatever the virtual-key code says
    }
    if (vk == 0xFF) {
        return m;
    }
    if ((m & 0xFF) == 0) {
        return KeyFromVirtualKey(vk);
    }
    // The make code wins when it agrees with the virtual-key code, with or
    // without Num Lock: numeric-pad 7 stays itself and never becomes Home.
    if (const KeyRow* row = RowOf(m); row && (row->vk == vk || row->vkNumLockOff == vk)) {
        return m;
    }
    if (VirtualKeyMapByte(vk) == (m & 0xFF)) {
        return m;
    }
    return KeyFromVirtualKey(vk);
}

bool IsReleaseOnlyKey(uint16_t key)
{
    return std::find(kReleaseOnlyKeys.begin(), kReleaseOnlyKeys.end(), key) != kReleaseOnlyKeys.end();
}

bool IsMediaKey(uint16_t key)
{
    return std::find(kMediaKeySet.begin(), kMediaKeySet.end(), key) != kMediaKeySet.end();
}

uint8_t ModifierBitOf(uint16_t key)
{
    for (std::size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
        if (kModifierKeys[bit] == key) {
            return static_cast<uint8_t>(1u << bit);
        }
    }
    return 0;
}

uint16_t ModifierKeyOf(uint8_t bits)
{
    for (std::size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
        if (bits & (1u << bit)) {
            return kModifierKeys[bit];
        }
    }
    return 0;
}

} // namespace tarvelon::keys
