// Stable, language-free names of keys for files and command lines that people
// read and write ("A", "F1", "LSHIFT", "MOU_LEFT", "MEDIA_MUTE", "G7"). They
// come from the key table's language keys, so they never change with the
// language the program shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::keys {

// The name of a key index: G keys (0x200-0x211) are "G1".."G18"; a row with a
// language key takes it without "IDS_KEYBOARD_" (media keys lose their list
// number: "MEDIA_MUTE"); every other key index is "KEY_" and three or four
// upper-case hex digits ("KEY_136"). Each key index has exactly one name.
std::string KeyId(uint16_t key);

// The key index a name stands for, ignoring case; nullopt for a name no key
// has. "KEY_" with 1-4 hex digits names any key index.
std::optional<uint16_t> KeyFromId(std::string_view name);

// Every key that has a name of its own (not the "KEY_" form), in key-index
// order: what completion offers.
std::vector<std::string> NamedKeyIds();

} // namespace tarvelon::keys
