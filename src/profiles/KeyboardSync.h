// Moving key assignments and macros between the keyboard and the profile
// store: the load from keyboard at attach, the upload, and the commit (Apply).
#pragma once

#include "language/TextLookup.h"
#include "profiles/KeyboardPort.h"
#include "profiles/ProfileServices.h"

#include <filesystem>

namespace tarvelon::profiles {

// Reads the keyboard's three key maps (decoded against defaultKeyMap) and its
// macro area into a store, no strings; nullopt when the active slot cannot be
// read or is above 3, or a key map or the macro area cannot be read.
std::optional<ProfileStore> ReadStoreFromKeyboard(KeyboardPort& keyboard,
                                                  const keys::KeyMapBlock& defaultKeyMap,
                                                  const language::TextLookup& texts);

// Builds a store file at `path` from the keyboard: its three key maps decoded
// against defaultKeyMap, its macro area (the stated length, never more than
// the keyboard's macro capacity) decoded into macro records, no strings.
// Returns 1; 0 when the active slot cannot be read or is above 3, or a key map
// or the macro area cannot be read (the file is then not touched), or the file
// cannot be written.
int BuildStoreFileFromKeyboard(KeyboardPort& keyboard, const keys::KeyMapBlock& defaultKeyMap,
                               const language::TextLookup& texts, const std::filesystem::path& path,
                               platform::FileIo& io = platform::SystemFileIo());

// The load from keyboard: first-run provisioning, then the store file is
// rebuilt from the keyboard and loaded into the profile store; when the
// keyboard cannot be read the profile store becomes empty and the store file
// is left alone. Redraws the grid; clears Apply unless keepApply. Returns 1
// when the store came from the keyboard, 0 when it was reset to empty.
int LoadFromKeyboard(const ProfileServices& services, bool keepApply);

enum class UploadScope { ActiveSlot, AllSlots };

// How an upload ended. The boxes that tell the user are shown by the caller
// (ShowUploadOutcome) once it has let go of the store locks: a box runs an
// event loop, and a keyboard event handled in it must be able to take them.
enum class UploadOutcome {
    Done,
    // Written, but the macros fit only without their names.
    SpaceTight,
    // The macros do not fit even without their names: nothing was written.
    TooLong,
    // The keyboard could not be read or did not take the last key map: it
    // went away, or refused the write.
    NotReached,
};

// The keyboard holds the store as uploaded.
inline bool Reached(UploadOutcome outcome)
{
    return outcome == UploadOutcome::Done || outcome == UploadOutcome::SpaceTight;
}

// Copies the profile store to the applied store (appliedDataLock taken after
// workingDataLock) and writes it to the keyboard: begin, the macro payload,
// the key map of each slot, end. Macros that fit only without names are
// written so (SpaceTight); macros that do not fit at all stop the upload
// before any write (TooLong). NotReached without writing anything when the
// keyboard's macro capacity or (for ActiveSlot) its active slot cannot be
// read, and after the writes when the last key map write failed.
UploadOutcome Upload(const ProfileServices& services, UploadScope scope);

// Shows "EXTRA_MACRO_TOO_LONG" or "EXTRA_PROFILE_SPACE_TIGHT" (on top) for
// those outcomes; nothing for the others.
void ShowUploadOutcome(const ProfileServices& services, UploadOutcome outcome);

// Apply: saves the profile store to the store file (a missing store file
// counts as a failure) and uploads the active slot; when both succeed, clears
// Apply. Shows no box (see ShowUploadOutcome).
struct CommitResult
{
    bool saved = false;
    UploadOutcome upload = UploadOutcome::NotReached;
    bool Committed() const { return saved && Reached(upload); }
};
CommitResult Commit(const ProfileServices& services);

} // namespace tarvelon::profiles
