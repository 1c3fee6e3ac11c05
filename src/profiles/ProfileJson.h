// The readable profile format: the key assignments of the three slots and the
// macros of a profile store as JSON that people can read, diff and share.
// Keys are named by their stable ids (keys/KeyIds.h), never by language texts,
// and a record left as a fresh block has it is left out, so a file holds only
// what was changed. docs/profile-json.md describes the format.
#pragma once

#include "profiles/ProfileStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelon::profiles {

inline constexpr std::string_view kProfileJsonFormat = "tarvelon-profile";
inline constexpr int kProfileJsonVersion = 1;

// The store as a JSON document (UTF-8, ends with a newline). Deterministic:
// the same store always gives the same bytes. Macro records lose what no
// field of the format carries (the editor's new flag, reserved bytes, bytes
// past the name's terminator or the action count); everything SerializeStore
// writes of a store whose macros are free of such leftovers survives
// ImportProfileJson(ExportProfileJson(store)) byte for byte.
std::string ExportProfileJson(const ProfileStore& store);

struct ProfileJsonImport
{
    std::optional<ProfileStore> store; // nullopt when the document is refused
    std::string error;                 // "place: what is wrong", e.g. "slots[1].keys.F13: unknown key"
};

// Reads a document written by ExportProfileJson or by a person. Every field
// is checked before a store is built: a syntax error, a wrong format or
// version, an unknown field or key name, a value out of range, more than 100
// macros, more than 2000 actions or a delay over 40000 ms refuse the whole
// document with the place named.
ProfileJsonImport ImportProfileJson(std::string_view text);

} // namespace tarvelon::profiles
