// Key maps come from the keyboard: any 480 bytes, against any default map.
// Input: the keyboard's block, then the default map (missing bytes are zero).
#include "keys/KeyMapCodec.h"
#include "keys/KeyTable.h"

#include <algorithm>
#include <cstdlib>

using namespace tarvelon::keys;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyMapBlock keyMap{};
    KeyMapBlock defaultMap{};
    const std::size_t first = std::min(size, kKeyMapBytes);
    std::copy_n(data, first, keyMap.begin());
    std::copy_n(data + first, std::min(size - first, kKeyMapBytes), defaultMap.begin());

    KeyRecordBlock block{};
    DecodeKeyMap(keyMap, defaultMap, block);

    // G-key codes survive any load; nothing outside the records a key names is touched.
    for (std::size_t slot = 0; slot < kGKeyCount; ++slot) {
        if (block[kGKeyFirstRecord + slot].extra != kGKeyCodes[slot]) {
            std::abort();
        }
    }
    const uint16_t macroIds[] = {1, 2, 3};
    const KeyMapBlock encoded = EncodeKeyMap(block, defaultMap, macroIds);
    for (std::size_t p = 0; p < kKeyMapEntries; ++p) {
        const KeyMapEntry defaultEntry = EntryAt(defaultMap, p);
        if (KeyToRecord(EntryKey(defaultEntry)) == 0 && EntryAt(encoded, p) != defaultEntry) {
            std::abort(); // a position without a key always keeps its default
        }
    }
    KeyRecordBlock fresh{};
    InitBlock(fresh);
    if (EncodeKeyMap(fresh, defaultMap, {}) != defaultMap) {
        std::abort();
    }
    return 0;
}
