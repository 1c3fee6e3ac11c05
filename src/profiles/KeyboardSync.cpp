/*
 * Carries key maps and macros both ways between a keyboard and the profile store. On the way in,
 * the raw key maps and macro payload are read, decoded into a store, saved as a file and loaded
 * from there into the shared profile store. On the way out, the profile store is cloned into the
 * applied store, and the keyboard is written from that clone. The two shared stores are guarded by
 * workingDataLock and appliedDataLock, taken in that order. Encoding is finished before the first
 * write command, so a payload that does not fit leaves the keyboard as it was.
 */
#include "profiles/KeyboardSync.h"

#include "device/LinkResult.h"
#include "macros/MacroCodec.h"
#include "profiles/StoreCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tarvelon::profiles {

namespace {

constexpr int kSlotCount = static_cast<int>(keys::kSlotCount);

std::span<keys::KeyRecord, keys::kRecordsPerBlock> BlockOf(StoreImage& image, int block)
{
    // The span aliases the image, so decoding into it fills the store directly. With 512 records
    // per block, block 2 starts at record 1024; block must lie inside the image, as nothing checks
    // it here.
    return std::span<keys::KeyRecord, keys::kRecordsPerBlock>(
        image.records.data() + block * keys::kRecordsPerBlock, keys::kRecordsPerBlock);
}

// The keyboard's macro area: the first 16 bytes, then, when they carry the
// magic, the stated length bounded by the macro capacity. nullopt when a read
// fails: a keyboard that could not be read must not look like one without
// macros, or the next Apply would erase them.
std::optional<std::vector<uint8_t>> ReadMacroArea(KeyboardPort& keyboard)
{
    std::vector<uint8_t> payload(macros::kPayloadHeaderBytes, 0);
    if (keyboard.CmdReadMacros(payload) != device::LINK_OK) {
        return std::nullopt;
    }
    std::size_t length = macros::MacroPayloadLength(payload);
    if (length <= macros::kPayloadHeaderBytes) {
        return payload;
    }
    // A stated length of 5000 against a capacity of 4096 becomes 4096. A capacity of 0 is ignored,
    // since it would cut the length to nothing.
    device::DeviceInfo info;
    if (keyboard.CmdReadInfo(info) == device::LINK_OK && info.MacroCapacityBytes() > 0) {
        length = std::min<std::size_t>(length, info.MacroCapacityBytes());
    }
    // The second read starts again at the header, so the buffer is sized for the whole area. The
    // lower bound keeps room for the header even when the capacity is smaller than that.
    payload.assign(std::max(length, macros::kPayloadHeaderBytes), 0);
    if (keyboard.CmdReadMacros(payload) != device::LINK_OK) {
        return std::nullopt;
    }
    return payload;
}

// The applied store: the profile store's image with a fresh header, its
// macros, and the strings of program and text records only.
ProfileStore CopyForUpload(const ProfileStore& source)
{
    ProfileStore copy = source.Clone();
    if (!copy.HasImage()) {
        return copy;
    }
    // Summed in 64 bits over the strings that are kept, then capped on the way into the 32-bit
    // header field, so a huge total cannot wrap to a small one.
    uint64_t stringLength = 0;
    for (std::size_t i = 0; i < kStoreRecordCount; ++i) {
        if (!CarriesString(copy.Image()->records[i].type)) {
            copy.ClearString(i);
        } else {
            stringLength += copy.String(i).byteLength;
        }
    }
    StampHeader(copy.Image()->header, static_cast<uint16_t>(std::min(copy.Macros().size(), kStoreMaxMacros)),
                static_cast<uint32_t>(std::min<uint64_t>(stringLength, UINT32_MAX)));
    return copy;
}

} // namespace

std::optional<ProfileStore> ReadStoreFromKeyboard(KeyboardPort& keyboard,
                                                  const keys::KeyMapBlock& defaultKeyMap,
                                                  const language::TextLookup& texts)
{
    const int activeSlot = keyboard.ReadActiveProfile();
    if (activeSlot < 0 || activeSlot > 3) {
        return std::nullopt;
    }
    // The three maps are read whichever slot is active, and decoding waits until the macro area
    // has been read too, so a failed read never yields a half-filled store.
    std::array<keys::KeyMapBlock, keys::kSlotCount> keyMaps{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (keyboard.CmdReadKeyMap(slot, keyMaps[slot]) != device::LINK_OK) {
            return std::nullopt;
        }
    }
    const std::optional<std::vector<uint8_t>> payload = ReadMacroArea(keyboard);
    if (!payload) {
        return std::nullopt;
    }

    ProfileStore store;
    StoreImage& image = *store.Image();
    image.records.fill(keys::KeyRecord{});
    for (int slot = 0; slot < kSlotCount; ++slot) {
        keys::DecodeKeyMap(keyMaps[slot], defaultKeyMap, BlockOf(image, slot));
    }
    store.Macros() = macros::DecodeMacros(*payload, texts);
    return store;
}

int BuildStoreFileFromKeyboard(KeyboardPort& keyboard, const keys::KeyMapBlock& defaultKeyMap,
                               const language::TextLookup& texts, const std::filesystem::path& path,
                               platform::FileIo& io)
{
    std::optional<ProfileStore> store = ReadStoreFromKeyboard(keyboard, defaultKeyMap, texts);
    return store ? SaveStoreFile(path, *store, io) : 0;
}

int LoadFromKeyboard(const ProfileServices& services, bool keepApply)
{
    // The keyboard and file work comes before workingDataLock is taken; the lock covers just the
    // swap of the store and the redraw. A negative active slot skips the build, which leaves the
    // store file alone.
    FirstRunInitialisation(services.paths);
    const int activeSlot = services.keyboard.ReadActiveProfile();
    const std::filesystem::path storeFile = StoreFilePath(services.paths);
    const bool built =
        activeSlot >= 0 && BuildStoreFileFromKeyboard(services.keyboard, services.defaultKeyMap,
                                                      services.texts, storeFile, services.Io()) == 1;
    int result = 0;
    {
        std::lock_guard lock(services.stores.workingDataLock);
        ProfileStore& store = services.stores.profileStore;
        store.FreeAll();
        if (built) {
            result = LoadStoreFile(storeFile, store); // empty store when it fails
        } else {
            store.CreateEmpty();
        }
        services.RedrawGrid();
    }
    if (!keepApply) {
        services.ClearApply();
    }
    return result;
}

UploadOutcome Upload(const ProfileServices& services, UploadScope scope)
{
    std::lock_guard workingLock(services.stores.workingDataLock);
    std::lock_guard appliedLock(services.stores.appliedDataLock);
    ProfileStore& applied = services.stores.appliedStore;
    // The applied store is replaced before the keyboard is asked anything, so it holds the new
    // copy even when the upload then ends in NotReached or TooLong.
    applied.FreeAll();
    applied = CopyForUpload(services.stores.profileStore);
    if (!applied.HasImage()) {
        return UploadOutcome::NotReached;
    }

    std::vector<int> slots;
    if (scope == UploadScope::AllSlots) {
        slots = {0, 1, 2};
    } else {
        const int activeSlot = services.keyboard.ReadActiveProfile();
        if (activeSlot < 0 || activeSlot >= kSlotCount) {
            return UploadOutcome::NotReached;
        }
        slots = {activeSlot};
    }
    device::DeviceInfo info;
    if (services.keyboard.CmdReadInfo(info) != device::LINK_OK) {
        return UploadOutcome::NotReached;
    }

    // The payload form: with names when they fit, else without, else nothing.
    const std::span<const macros::MacroRecord> macroList = applied.Macros();
    // With a capacity of 4096, sizes of 5000 with names and 3000 without give a nameless payload
    // and SpaceTight; 5000 and 4500 leave payload unset and give TooLong.
    const std::size_t capacity = info.MacroCapacityBytes();
    const macros::MacroPayloadSizes sizes = macros::MacroPayloadSize(macroList);
    const bool withNames = sizes.withNames <= capacity;
    std::optional<std::vector<uint8_t>> payload;
    if (sizes.withoutNames <= capacity) {
        payload = macros::EncodeMacros(macroList, withNames);
    }
    if (!payload) {
        return UploadOutcome::TooLong;
    }

    // The ids come from the same applied copy as the payload, so the key maps are encoded against
    // the very macros sent with them.
    std::vector<uint16_t> macroIds;
    macroIds.reserve(macroList.size());
    for (const macros::MacroRecord& macro : macroList) {
        macroIds.push_back(macro.id);
    }
    std::vector<keys::KeyMapBlock> keyMaps;
    for (int slot : slots) {
        keyMaps.push_back(
            keys::EncodeKeyMap(BlockOf(*applied.Image(), slot), services.defaultKeyMap, macroIds));
    }

    // Every write counts: a keyboard left with old macros and new key maps, or
    // one slot of three, has not taken the upload, and the edits stay owed.
    bool allWritten = services.keyboard.CmdBeginWrite() == device::LINK_OK;
    // The command stands left of && so that it runs even after an earlier failure. Swapping the
    // operands would skip the later writes and, worse, the CmdEndWrite that closes what
    // CmdBeginWrite opened.
    allWritten = services.keyboard.CmdWriteMacros(*payload) == device::LINK_OK && allWritten;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        allWritten = services.keyboard.CmdWriteKeyMap(slots[i], keyMaps[i]) == device::LINK_OK && allWritten;
    }
    allWritten = services.keyboard.CmdEndWrite() == device::LINK_OK && allWritten;
    if (!allWritten) {
        return UploadOutcome::NotReached;
    }
    return withNames ? UploadOutcome::Done : UploadOutcome::SpaceTight;
}

void ShowUploadOutcome(const ProfileServices& services, UploadOutcome outcome)
{
    // Done and NotReached leave key null, and no box appears.
    const char* key = outcome == UploadOutcome::TooLong      ? "EXTRA_MACRO_TOO_LONG"
                      : outcome == UploadOutcome::SpaceTight ? "EXTRA_PROFILE_SPACE_TIGHT"
                                                             : nullptr;
    if (key != nullptr) {
        services.prompt.Show(services.texts.Text(key), "", platform::PromptButtons::Ok, true);
    }
}

CommitResult Commit(const ProfileServices& services)
{
    // Upload locks workingDataLock again while it is held here, so that lock must let the same
    // thread re-enter. Holding it across both steps keeps the saved file and the uploaded copy on
    // the same data.
    std::lock_guard lock(services.stores.workingDataLock);
    CommitResult result;
    result.saved = SaveToStoreFile(services.stores, services.paths, false, services.Io()) == 1;
    // Runs even when the save failed; Committed() then stays false and Apply is not cleared.
    result.upload = Upload(services, UploadScope::ActiveSlot);
    if (result.Committed()) {
        services.ClearApply();
    }
    return result;
}

} // namespace tarvelon::profiles
