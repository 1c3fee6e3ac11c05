// Backing the profile store up to a file of the user's choice and restoring
// it from one (dialogs are the caller's; these take the chosen path).
#pragma once

#include "profiles/KeyboardSync.h"
#include "profiles/ProfileServices.h"

#include <filesystem>

namespace tarvelon::profiles {

// Saves the profile store to `path` under workingDataLock. Returns 1, or 0
// when the file cannot be written (an existing file then stays as it was).
int Backup(const ProfileServices& services, const std::filesystem::path& path);

struct RestoreResult
{
    bool restored = false;       // the profile store now holds the file's content
    bool storeFileSaved = false; // the store file existed and was rewritten
    // How the upload of all three slots ended; its box is the caller's (ShowUploadOutcome).
    UploadOutcome upload = UploadOutcome::NotReached;
};

// Validates `path` as a backup; a refused file shows "MAIN_PROMPT_INPORT"
// (after "PROFILE_FORMAT_ERROR" for a bad header) and changes nothing. Then,
// under workingDataLock, loads it into the profile store, saves the store
// file when it exists, uploads all three slots and redraws the grid; finally
// clears Apply. A file that passes the header checks but cannot be loaded
// (shorter than its header says, strings outside its string area) is refused
// the same way and changes nothing either: the previous store, the store file
// and the keyboard stay as they were.
RestoreResult Restore(const ProfileServices& services, const std::filesystem::path& path);

// The second half of Restore for a store that was checked elsewhere (an
// imported profile): under workingDataLock it replaces the profile store,
// saves the store file when it exists, uploads all three slots and redraws
// the grid; then clears Apply.
RestoreResult RestoreStore(const ProfileServices& services, ProfileStore store);

} // namespace tarvelon::profiles
