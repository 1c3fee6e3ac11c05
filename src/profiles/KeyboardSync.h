// Moving key assignments and macros between the keyboard and the profile
// store: the load from keyboard at attach, the upload, and the commit (Apply).
#pragma once

#include "profiles/KeyboardPort.h"
#include "profiles/ProfileServices.h"
#include "skin/TextLookup.h"

#include <filesystem>

namespace tarvelon::profiles {

// Reads the keyboard's three key maps (decoded against defaultKeyMap) and its
// macro area into a store, no strings; nullopt when the active slot cannot be
// read or is above 3, or a key map or the macro area cannot be read.
std::optional<ProfileStore> ReadStoreFromKeyboard(KeyboardPort& keyboard,
                                                  const keys::KeyMapBlock& defaultKeyMap,
                                                  const skin::TextLookup& texts);

// Builds a store file at `path` from the keyboard: its three key maps decoded
// against defaultKeyMap, its macro area (the stated length, never more than
// the keyboard's macro capacity) decoded into macro records, no strings.
// Returns 1; 0 when the active slot cannot be read or is above 3, or a key map
// or the macro area cannot be read (the file is then not touched), or the file
// cannot be written.
int BuildStoreFileFromKeyboard(KeyboardPort& keyboard, const keys::KeyMapBlock& defaultKeyMap,
                               const skin::TextLookup& texts, const std::filesystem::path& path,
                               platform::FileIo& io = platform::SystemFileIo());

// The load from keyboard: first-run provisioning, then the store file is
// rebuilt from the keyboard and loaded into the profile store; when the
// keyboard cannot be read the profile store becomes empty and the store file
// is left alone. Redraws the grid; clears Apply unless keepApply. Returns 1
// when the store came from the keyboard, 0 when it was reset to empty.
int LoadFromKeyboard(const ProfileServices& services, bool keepApply);

enum class UploadScope { ActiveSlot, AllSlots };

// Copies the profile store to the applied store (appliedDataLock taken after
// workingDataLock) and writes it to the keyboard: begin, the macro payload,
// the key map of each slot, end. When the macros do not fit the keyboard even
// without their names, shows "EXTRA_MACRO_TOO_LONG" and writes nothing; when
// they fit only without names, writes them so and shows
// "EXTRA_PROFILE_SPACE_TIGHT" after the writes. Returns 1 when the last key
// map write succeeded; 0 otherwise, and 0 without writing anything when the
// keyboard's macro capacity or (for ActiveSlot) its active slot cannot be read.
int Upload(const ProfileServices& services, UploadScope scope);

// Apply: saves the profile store to the store file (a missing store file
// counts as a failure) and uploads the active slot; when both succeed, clears
// Apply. Returns 1 when both succeeded.
int Commit(const ProfileServices& services);

} // namespace tarvelon::profiles
