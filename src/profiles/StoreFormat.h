// The byte layout of the profile store file: the 64-byte store header and
// device identity block, the key assignment records, then the macro records
// and the string area. All integers little-endian.
#pragma once

#include "keys/KeyRecord.h"
#include "macros/MacroRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace tarvelon::profiles {

inline constexpr uint16_t kStoreMagic = 0x4446; // the bytes "F", "D"
inline constexpr uint16_t kStoreHeaderLength = 32;
inline constexpr uint16_t kStoreVersionMajor = 3;
inline constexpr uint16_t kStoreVersionMinor = 1;
inline constexpr std::size_t kStoreRecordCount = keys::kRecordsPerBlock * keys::kBlockCount; // 2048
inline constexpr std::size_t kStoreImageBytes = 64 + kStoreRecordCount * sizeof(keys::KeyRecord);
inline constexpr std::size_t kMacroRecordBytes = sizeof(macros::MacroRecord);
inline constexpr std::size_t kStoreMaxMacros = macros::kMaxMacros;
static_assert(kStoreImageBytes == 32832 && kMacroRecordBytes == 16512);

// Record types whose value field holds, in the file, a string offset.
constexpr bool CarriesString(uint16_t type)
{
    return type == keys::KEY_PROGRAM || type == keys::KEY_TEXT;
}

struct StoreHeader
{
    uint16_t magic = kStoreMagic;
    uint16_t headerLength = kStoreHeaderLength;
    uint16_t versionMajor = kStoreVersionMajor;
    uint16_t versionMinor = kStoreVersionMinor;
    uint32_t totalLength = kStoreImageBytes; // image + macro records + string area
    uint16_t recordCount = kStoreRecordCount;
    uint16_t macroCount = 0;
    uint32_t stringAreaLength = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint16_t reserved3 = 0;
    uint8_t flag = 0; // writers store 0, readers accept 0 or 1
    uint8_t checksum = 0;
};
static_assert(sizeof(StoreHeader) == 32 && std::is_trivially_copyable_v<StoreHeader>);
static_assert(offsetof(StoreHeader, totalLength) == 8 && offsetof(StoreHeader, macroCount) == 14);
static_assert(offsetof(StoreHeader, stringAreaLength) == 16 && offsetof(StoreHeader, flag) == 30);

// Written when a store is created and carried unchanged through every load
// and save; nothing reads it. Bytes 16-19 are the USB vendor and product id.
inline constexpr std::array<uint8_t, 32> kDeviceIdentityBlock = {
    0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x45, 0x0C, 0x2E, 0x67, 0x4F, 0x1C, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// The header-and-record image exactly as the file's first 32832 bytes hold it.
struct StoreImage
{
    StoreHeader header;
    std::array<uint8_t, 32> identity = kDeviceIdentityBlock;
    std::array<keys::KeyRecord, kStoreRecordCount> records{};
};
static_assert(sizeof(StoreImage) == kStoreImageBytes && std::is_trivially_copyable_v<StoreImage>);

// The low 8 bits of the sum of header bytes 0-30.
uint8_t HeaderChecksum(const StoreHeader& header);

// Fills the header for the given counts: fixed fields, total length, flag 0
// and checksum.
void StampHeader(StoreHeader& header, uint16_t macroCount, uint32_t stringAreaLength);

// The total file length a header with these counts announces.
constexpr uint64_t StoreFileLength(uint64_t macroCount, uint64_t stringAreaLength)
{
    return kStoreImageBytes + macroCount * kMacroRecordBytes + stringAreaLength;
}

// A fresh image: empty header, identity block, every record zero except the
// G-key codes of the first block.
void InitEmptyImage(StoreImage& image);

} // namespace tarvelon::profiles
