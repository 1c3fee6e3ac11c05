/*
 * Saves the profile store to a chosen file and brings one back. Restore does its checking and
 * loading before it touches shared state, then hands the loaded store to RestoreStore, which
 * replaces, saves, uploads and redraws under one lock.
 */
#include "profiles/BackupRestore.h"

#include "profiles/BackupFile.h"
#include "profiles/KeyboardSync.h"

namespace tarvelon::profiles {

int Backup(const ProfileServices& services, const std::filesystem::path& path)
{
    return SaveStoreFile(services.stores, path, true, services.Io());
}

RestoreResult Restore(const ProfileServices& services, const std::filesystem::path& path)
{
    RestoreResult result;
    // The result still has its defaults here, so a refusal reports nothing restored and no upload
    // reached.
    auto refuse = [&] {
        services.prompt.Show(services.texts.Text("MAIN_PROMPT_INPORT"), "", platform::PromptButtons::Ok);
        return result;
    };
    if (ValidateBackupFile(path, services.prompt, services.texts) != BACKUP_VALID) {
        return refuse();
    }
    // Load beside the store first: replacing it with a half-read file, or
    // uploading an empty store, would wipe the user's assignments.
    std::optional<ProfileStore> loaded = ReadStoreFile(path);
    if (!loaded) {
        return refuse();
    }
    return RestoreStore(services, std::move(*loaded));
}

RestoreResult RestoreStore(const ProfileServices& services, ProfileStore store)
{
    RestoreResult result;
    {
        std::lock_guard lock(services.stores.workingDataLock);
        services.stores.profileStore.FreeAll();
        services.stores.profileStore = std::move(store);
        result.restored = true;
        // A failed save is recorded but does not stop the upload; the new store is already in
        // place.
        result.storeFileSaved = SaveToStoreFile(services.stores, services.paths, false, services.Io()) == 1;
        result.upload = Upload(services, UploadScope::AllSlots);
        services.RedrawGrid();
    }
    // Runs after the inner block has released workingDataLock.
    services.ClearApply();
    return result;
}

} // namespace tarvelon::profiles
