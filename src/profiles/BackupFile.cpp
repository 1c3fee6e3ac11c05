/*
 * Decides whether a file can serve as a backup by looking at its kind, size and first 32 bytes.
 * CheckBackupFile does this silently, and ValidateBackupFile adds the message for a bad header. A
 * valid result does not prove that the rest of the file can be loaded.
 */
#include "profiles/BackupFile.h"

#include "language/TextFormat.h"
#include "platform/FileIo.h"
#include "profiles/StoreFormat.h"

#include <cstring>
#include <new>
#include <system_error>

namespace tarvelon::profiles {

namespace fs = std::filesystem;

bool BackupHeaderValid(std::span<const uint8_t, 32> bytes)
{
    StoreHeader header;
    // Copied into a real StoreHeader because the byte buffer need not be aligned for one.
    std::memcpy(&header, bytes.data(), sizeof header);
    return header.magic == kStoreMagic && header.headerLength == kStoreHeaderLength &&
           header.versionMajor == kStoreVersionMajor && header.versionMinor == kStoreVersionMinor &&
           header.totalLength >= kStoreImageBytes && header.recordCount == kStoreRecordCount &&
           header.macroCount <= kStoreMaxMacros && header.flag <= 1 &&
           uint64_t{header.totalLength} == StoreFileLength(header.macroCount, header.stringAreaLength) &&
           header.checksum == HeaderChecksum(header);
}

BackupCheck CheckBackupFile(const fs::path& path)
{
    BackupCheck check;
    std::error_code ec;
    // Only a regular file counts: a folder or a pipe is no backup, and opening
    // a pipe could block.
    if (!fs::is_regular_file(path, ec)) {
        check.result = BACKUP_INVALID;
        return check;
    }
    std::optional<std::vector<uint8_t>> header;
    // Running out of memory gets its own result, so it is not mistaken for a bad file.
    try {
        header = platform::ReadFilePrefix(path, sizeof(StoreHeader));
    } catch (const std::bad_alloc&) {
        check.result = BACKUP_NO_MEMORY;
        return check;
    }
    if (!header) {
        check.result = BACKUP_CANNOT_OPEN;
        return check;
    }
    const uintmax_t size = fs::file_size(path, ec);
    // The size is read after the header, so a file that shrank in between is still caught by its
    // short header.
    if (ec || size < kStoreImageBytes || size >= kBackupSizeLimit || header->size() < sizeof(StoreHeader)) {
        check.result = BACKUP_INVALID;
        return check;
    }
    if (!BackupHeaderValid(std::span<const uint8_t, 32>(header->data(), 32))) {
        check.result = BACKUP_INVALID;
        // Set at this exit alone; a missing or wrongly sized file is just as invalid but brings no
        // format message.
        check.headerFailed = true;
        return check;
    }
    check.result = BACKUP_VALID;
    return check;
}

int ValidateBackupFile(const fs::path& path, platform::Prompt& prompt, const language::TextLookup& texts)
{
    const BackupCheck check = CheckBackupFile(path);
    if (check.headerFailed) {
        prompt.Show(language::FormatText(texts.Text("PROFILE_FORMAT_ERROR"), path.string()), "",
                    platform::PromptButtons::Ok);
    }
    return check.result;
}

} // namespace tarvelon::profiles
