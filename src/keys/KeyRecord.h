// The key assignment record: what one key does in one profile slot, as the
// profile store and its file keep it (16 bytes, little-endian).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace tarvelon::keys {

// Assignment types (the record's type field).
inline constexpr uint16_t KEY_DEFAULT = 0;    // the key's factory function
inline constexpr uint16_t KEY_DISABLED = 1;   // sends nothing
inline constexpr uint16_t KEY_REMAP = 2;      // value: key index to send
inline constexpr uint16_t KEY_PROGRAM = 3;    // value: string slot (kept, never created here)
inline constexpr uint16_t KEY_MACRO = 4;      // value: macro id 1-100; extra: play count
inline constexpr uint16_t KEY_STOP_MACRO = 5; // stops the macro being played
inline constexpr uint16_t KEY_TEXT = 6;       // value: string slot (kept, never created here)
inline constexpr uint16_t KEY_MEDIA = 7;      // value: position 0-17 in the media list
inline constexpr uint16_t KEY_FUNCTION = 8;   // value: keyboard function 0-10

struct KeyRecord
{
    uint16_t type = KEY_DEFAULT;
    uint16_t extra = 0; // G-key records: the G-key code; KEY_MACRO: play count
    uint32_t value = 0;
    uint32_t mark = 0; // the key grid's mark mode only; no meaning for the assignment
    uint32_t reserved = 0;

    friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

// Records travel to and from disk as raw bytes.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian as in memory");
static_assert(sizeof(KeyRecord) == 16);
static_assert(offsetof(KeyRecord, type) == 0 && offsetof(KeyRecord, extra) == 2);
static_assert(offsetof(KeyRecord, value) == 4 && offsetof(KeyRecord, mark) == 8);
static_assert(offsetof(KeyRecord, reserved) == 12);
static_assert(std::is_standard_layout_v<KeyRecord> && std::is_trivially_copyable_v<KeyRecord>);

inline constexpr std::size_t kRecordsPerBlock = 512;
inline constexpr std::size_t kBlockCount = 4; // slots 0-2, plus one stored block no slot uses
inline constexpr std::size_t kSlotCount = 3;
inline constexpr std::size_t kBlockBytes = kRecordsPerBlock * sizeof(KeyRecord);
static_assert(kBlockBytes == 8192);

// Records 0-255 follow the key table's rows; the 18 G-key slots follow at 256.
inline constexpr std::size_t kKeyRowCount = 256;
inline constexpr std::size_t kGKeyCount = 18;
inline constexpr std::size_t kGKeyFirstRecord = 256;
inline constexpr uint16_t kGKeyFirstIndex = 0x200; // key index of G-key slot 0

// The G-key code of each slot: first bank 0x0301-0x0309, second bank 0x1301-0x1309.
inline constexpr std::array<uint16_t, kGKeyCount> kGKeyCodes = {
    0x0301, 0x0302, 0x0303, 0x0304, 0x0305, 0x0306, 0x0307, 0x0308, 0x0309,
    0x1301, 0x1302, 0x1303, 0x1304, 0x1305, 0x1306, 0x1307, 0x1308, 0x1309,
};

using KeyRecordBlock = std::array<KeyRecord, kRecordsPerBlock>;

// Clears a profile block to all zero and gives the G-key records their codes.
constexpr void InitBlock(std::span<KeyRecord, kRecordsPerBlock> block)
{
    for (KeyRecord& record : block) {
        record = KeyRecord{};
    }
    for (std::size_t slot = 0; slot < kGKeyCount; ++slot) {
        block[kGKeyFirstRecord + slot].extra = kGKeyCodes[slot];
    }
}

} // namespace tarvelon::keys
