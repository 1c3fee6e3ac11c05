// How the skin reads values from its INI files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvelon::skin {

// Reads one value like the private-profile INI functions: case-insensitive
// section and key, first match wins, `fallback` when missing, the result cut to
// capacity - 1 characters.
using ProfileStringReader =
    std::function<std::string(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view fallback, int capacity)>;

// The reader the program uses: the platform INI engine, each file parsed once at the
// reader's first read of it (a skin INI is read while its dialog is built).
ProfileStringReader DefaultProfileStringReader();

} // namespace tarvelon::skin
