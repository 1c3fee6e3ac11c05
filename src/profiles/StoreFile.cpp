/*
 * Moves the profile store between memory and disk and gives locked access to single records and
 * macros. Loading reads the image, compares the promised length with the file's real size, reads
 * the rest and hands it to the codec. Saving serializes first, writes the file atomically and only
 * then updates memory. The functions that take a StoreSet lock workingDataLock around the store,
 * while those that take a ProfileStore leave locking to the caller. Integer results are 1 for
 * success and 0 for failure.
 */
#include "profiles/StoreFile.h"

#include "macros/MacroList.h"
#include "profiles/StoreCodec.h"

#include <cstring>
#include <system_error>

namespace tarvelon::profiles {

namespace fs = std::filesystem;

// The file consists of the image alone, with no macro records or string area behind it.
int CreateEmptyStoreFile(const fs::path& path, platform::FileIo& io)
{
    StoreImage image;
    InitEmptyImage(image);
    std::vector<uint8_t> bytes(sizeof image);
    std::memcpy(bytes.data(), &image, sizeof image);
    return platform::WriteFileAtomically(path, bytes, io).ok ? 1 : 0;
}

std::optional<ProfileStore> ReadStoreFile(const fs::path& path, std::string* error)
{
    auto report = [&](std::string text) {
        if (error != nullptr) {
            *error = std::move(text);
        }
        // Returning nullopt from here lets each failure path report and leave in one statement.
        return std::nullopt;
    };
    // Read the image first and only as much more as its header promises: a
    // lying header must not make us allocate or read more than the file holds.
    std::optional<std::vector<uint8_t>> bytes = platform::ReadFilePrefix(path, kStoreImageBytes);
    if (!bytes) {
        return report("cannot open " + path.string());
    }
    const std::optional<uint64_t> promised = PromisedStoreLength(*bytes);
    if (!promised) {
        return report(bytes->size() < kStoreImageBytes
                          ? "the file is shorter than a store header and its records"
                          : "the header announces more than 100 macros");
    }
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // On an error file_size returns the largest value, which would pass the length comparison, so
    // ec has to be tested too.
    if (ec || size < *promised) {
        return report("the file is shorter than its header says");
    }
    // A file with neither macros nor strings is already complete. Otherwise the second read starts
    // again at the beginning, because the parser expects the image in front. It checks the length
    // once more, which covers a file that shrank between the reads.
    if (*promised > kStoreImageBytes) {
        bytes = platform::ReadFilePrefix(path, *promised);
        if (!bytes) {
            return report("cannot read " + path.string());
        }
    }
    ParsedStore parsed = ParseStore(*bytes);
    if (!parsed.store) {
        return report(parsed.error);
    }
    return std::move(parsed.store);
}

int LoadStoreFile(const fs::path& path, ProfileStore& store)
{
    std::optional<ProfileStore> loaded = ReadStoreFile(path);
    if (!loaded) {
        // A failed load replaces the previous contents with an empty store, and the reason is
        // dropped.
        store.CreateEmpty();
        return 0;
    }
    store = std::move(*loaded);
    return 1;
}

int SaveStoreFile(const fs::path& path, ProfileStore& store, platform::FileIo& io)
{
    const std::optional<std::vector<uint8_t>> bytes = SerializeStore(store);
    // On failure the store in memory keeps its old header and offsets. Past this point it
    // certainly has an image, since serializing fails without one.
    if (!bytes || !platform::WriteFileAtomically(path, *bytes, io).ok) {
        return 0;
    }
    // Memory now mirrors the file: fresh header, string offsets in the records.
    std::memcpy(store.Image(), bytes->data(), sizeof(StoreImage));
    return 1;
}

int SaveStoreFile(StoreSet& stores, const fs::path& path, bool takeLock, platform::FileIo& io)
{
    // The lock object starts out unlocked; with takeLock false the caller must already hold
    // workingDataLock.
    std::unique_lock lock(stores.workingDataLock, std::defer_lock);
    if (takeLock) {
        lock.lock();
    }
    return SaveStoreFile(path, stores.profileStore, io);
}

int SaveToStoreFile(StoreSet& stores, const UserPaths& paths, bool takeLock, platform::FileIo& io)
{
    const fs::path path = StoreFilePath(paths);
    std::error_code ec;
    // Saves only over an existing file; a missing one gives 0 and is not created.
    if (!fs::exists(path, ec)) {
        return 0;
    }
    return SaveStoreFile(stores, path, takeLock, io);
}

int ReloadStoreFile(StoreSet& stores, const UserPaths& paths)
{
    const fs::path path = StoreFilePath(paths);
    // Held from freeing to loading, so other holders of the lock never see the store without its
    // image.
    std::lock_guard lock(stores.workingDataLock);
    stores.profileStore.FreeAll();
    return LoadStoreFile(path, stores.profileStore);
}

// The lock ends with the call, so the position holds only until the macro list next changes.
std::size_t FindMacroPosition(StoreSet& stores, uint16_t id)
{
    std::lock_guard lock(stores.workingDataLock);
    return macros::FindMacroPosition(stores.profileStore.Macros(), id);
}

uint16_t MacroIdAt(StoreSet& stores, std::size_t position)
{
    std::lock_guard lock(stores.workingDataLock);
    return macros::MacroIdAt(stores.profileStore.Macros(), position);
}

// Gives back a copy that stays valid after the lock is released. Negative positions are turned
// away before the unsigned casts, and Record checks the upper bounds.
keys::KeyRecord ReadRecord(StoreSet& stores, int slot, int recordIndex)
{
    if (slot < 0 || recordIndex < 0) {
        return keys::KeyRecord{};
    }
    std::lock_guard lock(stores.workingDataLock);
    return stores.profileStore.Record(static_cast<std::size_t>(slot), static_cast<std::size_t>(recordIndex));
}

// Also false when the store has no image. Reading a record and writing it back locks twice, so a
// change made in between is overwritten.
bool WriteRecord(StoreSet& stores, int slot, int recordIndex, const keys::KeyRecord& record)
{
    if (slot < 0 || recordIndex < 0) {
        return false;
    }
    std::lock_guard lock(stores.workingDataLock);
    return stores.profileStore.SetRecord(static_cast<std::size_t>(slot),
                                         static_cast<std::size_t>(recordIndex), record);
}

} // namespace tarvelon::profiles
