/*
 * Converts one slot between its 512 assignment records and the keyboard's 480-byte key map. Both
 * directions walk the 160 positions and ask the default map, not the current one, which key sits
 * at a position; that key's record is then encoded or filled in. The same default map must
 * therefore serve both directions, or assignments land on other keys. The trip is not lossless: a
 * text record is sent as 00 00 00 and comes back as disabled, and a macro's play count is not
 * sent.
 */
#include "keys/KeyMapCodec.h"

#include "keys/KeyTable.h"

#include <algorithm>

namespace tarvelon::keys {
namespace {

constexpr uint8_t kKindMouse = 0x01;
constexpr uint8_t kKindKey = 0x02;
constexpr uint8_t kKindConsumer = 0x03;
constexpr uint8_t kKindSystem = 0x04;
constexpr uint8_t kKindFunction = 0x05;
constexpr uint8_t kKindGKey = 0x06;

// Second bytes of an entry. Their meaning depends on the kind: 0x01 is a mouse button, a modifier
// or a macro to play. Consumer and system entries have no such selector; their two bytes hold a
// 16-bit usage.
constexpr uint8_t kMouseButtons = 0x01;
constexpr uint8_t kMouseWheel = 0x05;
constexpr uint8_t kKeyModifier = 0x01;
constexpr uint8_t kKeyUsage = 0x02;
constexpr uint8_t kFunctionPlayMacro = 0x01;
constexpr uint8_t kFunctionStopMacro = 0x02;
constexpr uint8_t kFunctionKeyboard = 0x05;
constexpr uint8_t kGKeyMarker = 0xA2;

// Mouse functions and the entries that carry them.
struct MouseEntry
{
    uint16_t key;
    uint8_t kind2;
    uint8_t data;
};
// Searched in both directions, by key in RemapEntry and by the byte pair in MouseKeyOf, so a key
// or a pair must not appear twice.
constexpr MouseEntry kMouseEntries[] = {
    {0x171, kMouseButtons, 0x01}, // left button
    {0x172, kMouseButtons, 0x02}, // right button
    {0x173, kMouseButtons, 0x04}, // middle button
    {0x161, kMouseWheel, 0x01},   // wheel up
    {0x162, kMouseWheel, 0xFF},   // wheel down
};

// The order is part of the stored data: a KEY_MEDIA record holds a position in this list, so
// moving a row changes what saved assignments send.
constexpr MediaEntry kMediaList[kMediaCount] = {
    {0x16D, 0x0183}, {0x122, 0x00CD}, {0x124, 0x00B7}, {0x110, 0x00B6}, {0x119, 0x00B5}, {0x12E, 0x00EA},
    {0x130, 0x00E9}, {0x120, 0x00E2}, {0x132, 0x0223}, {0x167, 0x0227}, {0x168, 0x0226}, {0x16A, 0x0224},
    {0x169, 0x0225}, {0x166, 0x022A}, {0x165, 0x0221}, {0x16B, 0x0194}, {0x121, 0x0192}, {0x16C, 0x018A},
};

// Functions count from 0 and their texts from 1: function 0 has FUNC_KEY_DESC1.
constexpr std::string_view kFunctionTextKeys[kFunctionCount] = {
    "FUNC_KEY_DESC1", "FUNC_KEY_DESC2",  "FUNC_KEY_DESC3",  "FUNC_KEY_DESC4",
    "FUNC_KEY_DESC5", "FUNC_KEY_DESC6",  "FUNC_KEY_DESC7",  "FUNC_KEY_DESC8",
    "FUNC_KEY_DESC9", "FUNC_KEY_DESC10", "FUNC_KEY_DESC11",
};

// Built-in default map: matrix position and entry; every other position 00 00 00.
struct DefaultEntry
{
    uint8_t position;
    KeyMapEntry entry;
};
// clang-format off
constexpr DefaultEntry kBuiltInDefaults[] = {
    {0, {0x05, 0x00, 0x00}}, {1, {0x05, 0x00, 0x00}}, {2, {0x05, 0x00, 0x00}},
    {3, {0x05, 0x00, 0x00}}, {4, {0x05, 0x00, 0x00}}, {5, {0x05, 0x00, 0x00}},
    {8, {0x02, 0x02, 0x29}},  {9, {0x02, 0x02, 0x35}},  {10, {0x02, 0x02, 0x2B}}, {11, {0x02, 0x02, 0x39}},
    {12, {0x02, 0x01, 0x02}}, {13, {0x02, 0x01, 0x01}}, {16, {0x02, 0x02, 0x3A}}, {17, {0x02, 0x02, 0x1E}},
    {18, {0x02, 0x02, 0x14}}, {19, {0x02, 0x02, 0x04}}, {20, {0x02, 0x02, 0x1D}}, {21, {0x02, 0x01, 0x08}},
    {24, {0x02, 0x02, 0x3B}}, {25, {0x02, 0x02, 0x1F}}, {26, {0x02, 0x02, 0x1A}}, {27, {0x02, 0x02, 0x16}},
    {28, {0x02, 0x02, 0x1B}}, {29, {0x02, 0x01, 0x04}}, {32, {0x02, 0x02, 0x3C}}, {33, {0x02, 0x02, 0x20}},
    {34, {0x02, 0x02, 0x08}}, {35, {0x02, 0x02, 0x07}}, {36, {0x02, 0x02, 0x06}}, {37, {0x02, 0x02, 0x2C}},
    {38, {0x02, 0x02, 0x46}}, {40, {0x02, 0x02, 0x3D}}, {41, {0x02, 0x02, 0x21}}, {42, {0x02, 0x02, 0x15}},
    {43, {0x02, 0x02, 0x09}}, {44, {0x02, 0x02, 0x19}}, {45, {0x02, 0x01, 0x40}}, {46, {0x02, 0x02, 0x47}},
    {48, {0x02, 0x02, 0x3E}}, {49, {0x02, 0x02, 0x22}}, {50, {0x02, 0x02, 0x17}}, {51, {0x02, 0x02, 0x0A}},
    {52, {0x02, 0x02, 0x05}}, {53, {0x05, 0x02, 0x02}}, {54, {0x02, 0x02, 0x2E}}, {56, {0x02, 0x02, 0x3F}},
    {57, {0x02, 0x02, 0x23}}, {58, {0x02, 0x02, 0x1C}}, {59, {0x02, 0x02, 0x0B}}, {60, {0x02, 0x02, 0x11}},
    {61, {0x02, 0x02, 0x65}}, {62, {0x02, 0x02, 0x48}},
};
// clang-format on

constexpr KeyMapBlock BuildBuiltInDefault()
{
    KeyMapBlock block{};
    // Position 12 fills bytes 36 to 38 with 02 01 02. This runs at compile time, so a listed
    // position of 160 or more fails the build.
    for (const DefaultEntry& def : kBuiltInDefaults) {
        block[3 * def.position] = def.entry.kind;
        block[3 * def.position + 1] = def.entry.b1;
        block[3 * def.position + 2] = def.entry.b2;
    }
    return block;
}

constexpr KeyMapBlock kBuiltInDefaultMap = BuildBuiltInDefault();

// Does not check the position, unlike EntryAt; the caller keeps it below 160.
void PutEntry(KeyMapBlock& block, std::size_t position, KeyMapEntry entry)
{
    block[3 * position] = entry.kind;
    block[3 * position + 1] = entry.b1;
    block[3 * position + 2] = entry.b2;
}

uint16_t MouseKeyOf(uint8_t kind2, uint8_t data)
{
    for (const MouseEntry& mouse : kMouseEntries) {
        if (mouse.kind2 == kind2 && mouse.data == data) {
            return mouse.key;
        }
    }
    return 0;
}

// Low byte first: 03 83 01 carries usage 0x0183. EncodeRecord splits a media usage in the same
// order.
uint16_t Usage16(KeyMapEntry entry)
{
    return static_cast<uint16_t>(entry.b1 | (entry.b2 << 8));
}

uint8_t MacroPositionOf(uint32_t id, std::span<const uint16_t> macroIds)
{
    // The full 32-bit id is compared, so 0x10001 does not match macro 1.
    const auto found = std::find(macroIds.begin(), macroIds.end(), id);
    // An id no macro has plays macro 0, as the keyboard has always been sent.
    return found == macroIds.end() ? 0 : static_cast<uint8_t>(found - macroIds.begin());
}

KeyMapEntry EncodeRecord(const KeyRecord& record, KeyMapEntry defaultEntry,
                         std::span<const uint16_t> macroIds)
{
    switch (record.type) {
    // The string slot of a text record stays in the record; the keyboard only gets an entry that
    // does nothing.
    case KEY_DISABLED:
    case KEY_TEXT:
        return {};
    case KEY_REMAP:
        // Clamped, not cut to 16 bits: 0x1001E would otherwise turn into the valid key 0x01E,
        // while 0xFFFF lies outside the key table.
        return RemapEntry(static_cast<uint16_t>(std::min<uint32_t>(record.value, 0xFFFF)));
    case KEY_MACRO:
        // The keyboard gets the place in the list, not the id: with macro ids 5 and 9, a record
        // for 9 sends 05 01 01.
        return {kKindFunction, kFunctionPlayMacro, MacroPositionOf(record.value, macroIds)};
    case KEY_STOP_MACRO:
        return {kKindFunction, kFunctionStopMacro, 0x00};
    case KEY_MEDIA:
        if (record.value < kMediaCount) {
            const uint16_t usage = kMediaList[record.value].usage;
            return {kKindConsumer, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
        }
        // A media position no list entry has (a damaged store) leaves the key
        // at its factory function rather than sending an arbitrary usage.
        return defaultEntry;
    case KEY_FUNCTION:
        return {kKindFunction, kFunctionKeyboard, static_cast<uint8_t>(record.value & 0xFF)};
    default:
        // KEY_DEFAULT, KEY_PROGRAM and types this program does not know.
        return defaultEntry;
    }
}

KeyRecord DecodeEntry(KeyMapEntry entry)
{
    KeyRecord record;
    // Set before the switch because a new record starts as KEY_DEFAULT. Any entry no branch
    // recognises, system and G-key kinds included, thus ends up disabled with value 0.
    record.type = KEY_DISABLED;
    switch (entry.kind) {
    case kKindFunction:
        if (entry.b1 == kFunctionPlayMacro) {
            record.type = KEY_MACRO;
            record.value = entry.b2 + 1u; // macro ids are payload positions counted from 1
        } else if (entry.b1 == kFunctionStopMacro) {
            record.type = KEY_STOP_MACRO;
        } else if (entry.b1 == kFunctionKeyboard) {
            record.type = KEY_FUNCTION;
            record.value = entry.b2;
        }
        break;
    case kKindConsumer:
        // Only usages in the media list are accepted, since the record stores a list position: 03
        // E9 00 gives position 6.
        if (const int position = MediaPositionOfUsage(Usage16(entry)); position >= 0) {
            record.type = KEY_MEDIA;
            record.value = static_cast<uint32_t>(position);
        }
        break;
    case kKindMouse:
        // A mouse entry this program cannot name stays KEY_DISABLED, which is
        // sent back as 00 00 00: the key does nothing rather than something
        // arbitrary.
        if (const uint16_t key = MouseKeyOf(entry.b1, entry.b2); key != 0) {
            record.type = KEY_REMAP;
            record.value = key;
        }
        break;
    case kKindKey:
        if (entry.b1 == kKeyUsage) {
            if (const uint16_t key = KeyFromUsage(kUsageKeyboard, entry.b2); key != 0) {
                record.type = KEY_REMAP;
                record.value = key;
            }
        } else if (entry.b1 == kKeyModifier) {
            record.type = KEY_REMAP;
            // A record holds one key, so of several modifier bits the lowest wins: 0x06 becomes
            // the key of bit 1.
            record.value = ModifierKeyOf(entry.b2);
        }
        break;
    default:
        break;
    }
    return record;
}

} // namespace

KeyMapEntry EntryAt(const KeyMapBlock& block, std::size_t position)
{
    // A position past the end reads as 00 00 00, which names no key.
    if (position >= kKeyMapEntries) {
        return {};
    }
    return {block[3 * position], block[3 * position + 1], block[3 * position + 2]};
}

const KeyMapBlock& BuiltInDefaultKeyMap()
{
    return kBuiltInDefaultMap;
}

std::span<const MediaEntry, kMediaCount> MediaList()
{
    return kMediaList;
}

int MediaPositionOfUsage(uint16_t usage)
{
    for (std::size_t i = 0; i < kMediaCount; ++i) {
        if (kMediaList[i].usage == usage) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string_view FunctionTextKey(uint32_t function)
{
    // The index is unsigned, so this one comparison guards the whole array access.
    return function < kFunctionCount ? kFunctionTextKeys[function] : std::string_view();
}

// Applied to a default entry, this tells which key a position belongs to. Function entries fall to
// the default branch and give 0, which is why position 0 of the built-in map (05 00 00) cannot be
// reassigned.
uint16_t EntryKey(KeyMapEntry entry)
{
    switch (entry.kind) {
    case kKindMouse:
        return MouseKeyOf(entry.b1, entry.b2);
    case kKindKey:
        if (entry.b1 == kKeyUsage) {
            return KeyFromUsage(kUsageKeyboard, entry.b2);
        }
        return ModifierKeyOf(entry.b2);
    case kKindConsumer:
        // Looked up in the whole key table, whereas DecodeEntry accepts only usages from the media
        // list.
        return KeyFromUsage(kUsageConsumer, Usage16(entry));
    case kKindSystem:
        return KeyFromUsage(kUsageDesktop, Usage16(entry));
    case kKindGKey:
        // 06 A2 03 gives key 0x203, which KeyToRecord turns into record 259, the fourth G key.
        return entry.b1 == kGKeyMarker ? static_cast<uint16_t>(kGKeyFirstIndex + entry.b2) : 0;
    default:
        return 0;
    }
}

KeyMapEntry RemapEntry(uint16_t key)
{
    // Modifiers go first because they travel as a bit; further down they would be sent as a 02 02
    // usage entry.
    if (const uint8_t bit = ModifierBitOf(key); bit != 0) {
        return {kKindKey, kKeyModifier, bit};
    }
    for (const MouseEntry& mouse : kMouseEntries) {
        if (mouse.key == key) {
            return {kKindMouse, mouse.kind2, mouse.data};
        }
    }
    // An entry with usage 0 names no key, so DecodeEntry reads 02 02 00 back as KEY_DISABLED.
    const KeyUsageInfo usage = KeyUsage(key);
    return {kKindKey, kKeyUsage,
            usage.usageClass == kUsageKeyboard ? static_cast<uint8_t>(usage.usage) : uint8_t{0}};
}

KeyMapBlock EncodeKeyMap(std::span<const KeyRecord, kRecordsPerBlock> block, const KeyMapBlock& defaultMap,
                         std::span<const uint16_t> macroIds)
{
    KeyMapBlock out = defaultMap;
    for (std::size_t p = 0; p < kKeyMapEntries; ++p) {
        const KeyMapEntry defaultEntry = EntryAt(defaultMap, p);
        // KeyToRecord returns at most 511, so the index stays inside the block. Record 0 doubles
        // as the answer for no key and is never sent.
        const uint16_t record = KeyToRecord(EntryKey(defaultEntry));
        if (record == 0) {
            continue; // the position belongs to no key and always sends its default
        }
        PutEntry(out, p, EncodeRecord(block[record], defaultEntry, macroIds));
    }
    return out;
}

void DecodeKeyMap(const KeyMapBlock& keyMap, const KeyMapBlock& defaultMap,
                  std::span<KeyRecord, kRecordsPerBlock> block)
{
    // Must come before the loop: it wipes the caller's old assignments, also for keys that have no
    // position in the map, and sets the G-key codes.
    InitBlock(block);
    for (std::size_t p = 0; p < kKeyMapEntries; ++p) {
        const KeyMapEntry entry = EntryAt(keyMap, p);
        const KeyMapEntry defaultEntry = EntryAt(defaultMap, p);
        // Without this test an untouched key would be stored as a remap to itself: the default 02
        // 02 29 would decode to KEY_REMAP, not stay KEY_DEFAULT.
        if (entry == defaultEntry) {
            continue;
        }
        const uint16_t record = KeyToRecord(EntryKey(defaultEntry));
        if (record == 0) {
            continue;
        }
        const KeyRecord decoded = DecodeEntry(entry);
        // Only type and value are copied. Assigning the whole record would clear the G-key code
        // that InitBlock put in extra, such as 0x0301 in record 256.
        block[record].type = decoded.type;
        block[record].value = decoded.value;
    }
}

} // namespace tarvelon::keys
