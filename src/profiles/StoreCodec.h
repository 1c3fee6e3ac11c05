// Conversion between the profile store and the bytes of a profile store file.
// Pure functions: no files, no locks.
#pragma once

#include "profiles/ProfileStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::profiles {

// The file bytes of a store: header stamped from the macro count and the
// string area, then records, macro records and the string area. Every
// program or text record gets its string's offset in the area; one without a
// string gets an empty string, so that each such record points at a
// terminated string. Strings of other records are not stored.
// Returns nullopt when the store has no image, more than 100 macros, or a
// string area too large for the header's 32-bit lengths.
std::optional<std::vector<uint8_t>> SerializeStore(const ProfileStore& store);

// What ParseStore needs to know before it reads further than the image: the
// file length the header promises, or nullopt when the header cannot be
// trusted (fewer than 32832 bytes given, more than 100 macros).
std::optional<uint64_t> PromisedStoreLength(std::span<const uint8_t> imageBytes);

struct ParsedStore
{
    std::optional<ProfileStore> store; // nullopt on failure
    std::string error;                 // why, when it failed
};

// Reads a store from file bytes. Nothing beyond the header's promise is
// read, and nothing the header promises is trusted: the bytes must hold the
// macro records and the string area it announces, every macro's action count
// must be at most 2000, and every program or text record must point inside
// the string area at a string whose terminator lies inside it, and the
// strings together may not be longer than the area (records sharing a string
// could otherwise make a small file take gigabytes). Bytes after
// the promised length are ignored. The header's magic and checksum are not
// checked here (backup files are validated before they are loaded).
ParsedStore ParseStore(std::span<const uint8_t> bytes);

} // namespace tarvelon::profiles
