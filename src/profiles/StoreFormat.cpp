/*
 * Builds the fixed front part of a store in memory: a blank image whose header is stamped from the
 * macro count and string length, with the checksum taken last because it covers every other header
 * field.
 */
#include "profiles/StoreFormat.h"

#include <cstring>

namespace tarvelon::profiles {

uint8_t HeaderChecksum(const StoreHeader& header)
{
    std::array<uint8_t, sizeof(StoreHeader)> bytes{};
    std::memcpy(bytes.data(), &header, sizeof header);
    unsigned sum = 0;
    // Byte 31 is the checksum itself, so the sum stops before it.
    for (std::size_t i = 0; i < 31; ++i) {
        sum += bytes[i];
    }
    return static_cast<uint8_t>(sum & 0xFF);
}

void StampHeader(StoreHeader& header, uint16_t macroCount, uint32_t stringAreaLength)
{
    header = StoreHeader{};
    header.macroCount = macroCount;
    header.stringAreaLength = stringAreaLength;
    header.totalLength = static_cast<uint32_t>(StoreFileLength(macroCount, stringAreaLength));
    header.checksum = HeaderChecksum(header);
}

void InitEmptyImage(StoreImage& image)
{
    StampHeader(image.header, 0, 0);
    image.identity = kDeviceIdentityBlock;
    image.records.fill(keys::KeyRecord{});
    keys::InitBlock(
        std::span<keys::KeyRecord, keys::kRecordsPerBlock>(image.records.data(), keys::kRecordsPerBlock));
}

} // namespace tarvelon::profiles
