// Byte fixtures written as hex text ("4f 52 47 42", spaces ignored).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::openrgb::testing {

// Digits are collected first and paired afterwards, so "0200 4b00" gives 02, 00, 4b, 00. An odd
// last digit is dropped.
inline std::vector<uint8_t> Hex(std::string_view text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '\n')
            digits.push_back(c);
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Joins the parts in order. An empty part adds nothing, which lets a fixture leave out a field by
// version.
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace tarvelon::openrgb::testing
