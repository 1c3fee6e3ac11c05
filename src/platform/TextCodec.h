// Byte-level text helpers shared by the INI engine and the registry store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelon::platform {

// ASCII-only case-insensitive comparison (as the private-profile functions compare names).
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Converts UTF-16LE bytes (without BOM) to UTF-8. Unpaired surrogates become U+FFFD; an odd
// trailing byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);

// Converts UTF-8 to UTF-16LE bytes (without BOM). Malformed sequences become U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text);

// The longest prefix of text holding at most maxCodePoints code points; never splits a sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxCodePoints);

} // namespace tarvelon::platform
