// The key-map block of the keyboard (160 three-byte entries, one per matrix
// position) and its conversion to and from a slot's key assignment records.
#pragma once

#include "keys/KeyRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvelon::keys {

inline constexpr std::size_t kKeyMapEntries = 160;
inline constexpr std::size_t kKeyMapBytes = kKeyMapEntries * 3;

// Same type as device::KeyMapBlock: one slot's key map as the keyboard keeps it.
using KeyMapBlock = std::array<uint8_t, kKeyMapBytes>;

struct KeyMapEntry
{
    uint8_t kind = 0;
    uint8_t b1 = 0;
    uint8_t b2 = 0;
    friend bool operator==(const KeyMapEntry&, const KeyMapEntry&) = default;
};

// Entry p of a block (p < 160).
KeyMapEntry EntryAt(const KeyMapBlock& block, std::size_t position);

// The map used before the keyboard's own default map has been read.
const KeyMapBlock& BuiltInDefaultKeyMap();

// One media list entry: the key that names it and its consumer usage.
struct MediaEntry
{
    uint16_t key;
    uint16_t usage;
};
inline constexpr std::size_t kMediaCount = 18;
std::span<const MediaEntry, kMediaCount> MediaList();

// Position of a consumer usage in the media list; -1 when not there.
int MediaPositionOfUsage(uint16_t usage);

// Keyboard functions sent as 05 05 v; their texts are "FUNC_KEY_DESC1".."FUNC_KEY_DESC11".
inline constexpr std::size_t kFunctionCount = 11;
// Language key of function v (0-10); "" for any other v.
std::string_view FunctionTextKey(uint32_t function);

// The key an entry names: mouse buttons and wheel, one modifier, a keyboard,
// consumer or system usage, or a G key (06 A2 s); 0 for none.
uint16_t EntryKey(KeyMapEntry entry);

// The entry a key sends when remapped (or recorded): one modifier bit, a mouse
// button or wheel, else 02 02 and the key's keyboard usage (0 for keys of
// another class).
KeyMapEntry RemapEntry(uint16_t key);

// Encodes one slot for upload. Each position whose default entry names a key
// takes that key's record; all other positions keep their default entry.
// `macroIds` are the ids of the macro list in list order (KEY_MACRO sends the
// position of its id, 0 when no macro has it).
KeyMapBlock EncodeKeyMap(std::span<const KeyRecord, kRecordsPerBlock> block, const KeyMapBlock& defaultMap,
                         std::span<const uint16_t> macroIds);

// Rebuilds a slot's records from a key map read from the keyboard. The block
// is initialised first; positions equal to their default entry stay at the
// factory state. Every entry is read within the two 480-byte blocks.
void DecodeKeyMap(const KeyMapBlock& keyMap, const KeyMapBlock& defaultMap,
                  std::span<KeyRecord, kRecordsPerBlock> block);

} // namespace tarvelon::keys
