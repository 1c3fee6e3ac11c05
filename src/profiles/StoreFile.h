// The profile store on disk: create, load and save store files, and the
// locked operations on the shared stores.
#pragma once

#include "platform/FileIo.h"
#include "profiles/ProfileStore.h"
#include "profiles/UserFolder.h"

#include <filesystem>
#include <mutex>

namespace tarvelon::profiles {

// The two stores and their locks. The application's state object owns them;
// tests build their own. When both locks are held, workingDataLock is taken
// first.
struct StoreSet
{
    ProfileStore& profileStore;
    ProfileStore& appliedStore;
    std::recursive_mutex& workingDataLock; // guards profileStore
    std::recursive_mutex& appliedDataLock; // guards appliedStore
};

// Writes the 32832-byte empty store to `path` (nothing stays in memory).
// Returns 1, or 0 when the file cannot be written.
int CreateEmptyStoreFile(const std::filesystem::path& path, platform::FileIo& io = platform::SystemFileIo());

// Replaces `store` with the file's content. Returns 1; 0 when the file is
// missing, unreadable, shorter than its header says, announces more than 100
// macros, or has a program or text record whose string is not wholly inside
// the string area. On 0 the store is left empty (as after CreateEmpty), never
// half loaded.
int LoadStoreFile(const std::filesystem::path& path, ProfileStore& store);

// Reads a store file without touching any store: nullopt on the failures of
// LoadStoreFile. `error` (optional) receives why.
std::optional<ProfileStore> ReadStoreFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes `store` to `path` atomically. The store's header is rewritten from
// its counts and its program and text records get their string offsets, as
// in the file. Returns 1, or 0 when the store has no image or the file cannot
// be written (the old file then stays as it was).
int SaveStoreFile(const std::filesystem::path& path, ProfileStore& store,
                  platform::FileIo& io = platform::SystemFileIo());

// SaveStoreFile of the shared profile store, under workingDataLock if asked.
int SaveStoreFile(StoreSet& stores, const std::filesystem::path& path, bool takeLock,
                  platform::FileIo& io = platform::SystemFileIo());

// Saves the profile store to the store file, but only when that file already
// exists (the first load from keyboard creates it). Returns 1, or 0 when it
// does not exist or cannot be written.
int SaveToStoreFile(StoreSet& stores, const UserPaths& paths, bool takeLock,
                    platform::FileIo& io = platform::SystemFileIo());

// Discards unapplied edits: the profile store is reloaded from the store file
// under workingDataLock. Returns 1; 0 when the file is missing or cannot be
// loaded, and the profile store is then empty.
int ReloadStoreFile(StoreSet& stores, const UserPaths& paths);

// The macro look-ups of the profile store's list, under workingDataLock: the
// position (from 0) of the macro with `id`, 0 when none has it; the id of the
// macro at `position`, 0 outside the list.
std::size_t FindMacroPosition(StoreSet& stores, uint16_t id);
uint16_t MacroIdAt(StoreSet& stores, std::size_t position);

// The record of slot (block) 0-3 at record index 0-511 of the profile store,
// under workingDataLock; a zero record outside the table.
keys::KeyRecord ReadRecord(StoreSet& stores, int slot, int recordIndex);
// Returns false (nothing written) outside the table.
bool WriteRecord(StoreSet& stores, int slot, int recordIndex, const keys::KeyRecord& record);

} // namespace tarvelon::profiles
