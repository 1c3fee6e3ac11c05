// Cutting the blanks around a piece of text read from a file.
#pragma once

#include <string_view>

namespace tarvelon::platform {

// The blanks most of the program's file formats allow around a value.
inline constexpr std::string_view kSpaceAndTab = " \t";

// The text after its leading `blanks`; a view into `text` (at its end when all blank).
constexpr std::string_view TrimStart(std::string_view text, std::string_view blanks = kSpaceAndTab)
{
    const std::size_t first = text.find_first_not_of(blanks);
    return text.substr(first == std::string_view::npos ? text.size() : first);
}

// The text without its trailing `blanks`; a view into `text`.
constexpr std::string_view TrimEnd(std::string_view text, std::string_view blanks = kSpaceAndTab)
{
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The text without `blanks` at either end; a view into `text`.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = kSpaceAndTab)
{
    return TrimEnd(TrimStart(text, blanks), blanks);
}

} // namespace tarvelon::platform
