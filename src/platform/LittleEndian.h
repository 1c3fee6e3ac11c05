// Little-endian 16-bit words in byte buffers, as the keyboard and its files store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvelon::platform {

// The word at `offset`; the caller has checked that two bytes are there.
constexpr std::uint16_t ReadU16Le(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Stores the low 16 bits of `value` at `offset`.
constexpr void WriteU16Le(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

} // namespace tarvelon::platform
