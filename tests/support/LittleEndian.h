// Puts numbers into a byte buffer low byte first, as the keyboard's reports
// and the program's files hold them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelon::testing {

template <typename Bytes>
void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

template <typename Bytes>
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    PutU16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    PutU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace tarvelon::testing
