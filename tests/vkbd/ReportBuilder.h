// Builds vendor-interface reports the way the program does, for the tests.
#pragma once

#include "LittleEndian.h"
#include "vkbd/FirmwareModel.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tarvelon::vkbd::test {

// The checksum is summed last because it covers bytes 3 to the end, and it goes into bytes 1 and
// 2, outside that range. The length byte is written as given, not taken from the payload, and
// payload bytes beyond kPayloadSize are dropped.
inline Report MakeReport(std::uint8_t cmd, std::uint8_t length, std::uint16_t address,
                         const std::vector<std::uint8_t>& payload = {})
{
    Report r{};
    r[0] = 4;
    r[3] = cmd;
    r[4] = length;
    tarvelon::testing::PutU16(r, 5, address);
    for (std::size_t i = 0; i < payload.size() && i < kPayloadSize; ++i)
        r[8 + i] = payload[i];
    unsigned sum = 0;
    for (std::size_t i = 3; i < kReportSize; ++i)
        sum += r[i];
    tarvelon::testing::PutU16(r, 1, static_cast<std::uint16_t>(sum));
    return r;
}

// The caller keeps 8 + length within the report; nothing here checks it.
inline std::vector<std::uint8_t> Payload(const Report& reply, std::size_t length)
{
    return {reply.begin() + 8, reply.begin() + 8 + static_cast<std::ptrdiff_t>(length)};
}

// Values wrap at 256: seed 250 gives 250, 1, 8.
inline std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

} // namespace tarvelon::vkbd::test
