// Bytes from the hex text the virtual keyboard's control commands print.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelon::testing {

// Every pair of hex digits in `hex`, in order; anything else is skipped.
inline std::vector<uint8_t> HexBytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace tarvelon::testing
