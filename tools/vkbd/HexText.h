// Memory areas as hexadecimal text, for dumps and loads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::vkbd {

// Lowercase hex, two digits a byte, a space between bytes and a line break
// after every 16 bytes and at the end (nothing for no bytes).
std::string ToHex(std::span<const std::uint8_t> bytes);

// Pairs of hex digits, either case; whitespace is ignored anywhere. Returns
// nullopt for any other character or an odd number of digits.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text);

} // namespace tarvelon::vkbd
