// Backup files (".fwc"): a profile store file the user keeps anywhere. A
// backup is validated by its header before anything is replaced with it.
#pragma once

#include "language/TextLookup.h"
#include "platform/Prompts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tarvelon::profiles {

// Results of the backup check.
inline constexpr int BACKUP_VALID = 1;
inline constexpr int BACKUP_INVALID = 0; // missing, too short, 4 GiB or more, or a bad header
inline constexpr int BACKUP_CANNOT_OPEN = -2;
inline constexpr int BACKUP_NO_MEMORY = -3;

inline constexpr uint64_t kBackupSizeLimit = uint64_t{1} << 32; // files must be smaller

struct BackupCheck
{
    int result = BACKUP_INVALID;
    bool headerFailed = false; // the result is 0 because a header check failed
};

// The header checks, in order, on the first 32 bytes: magic, header length,
// version 3.1, total length at least 32832, 2048 records, at most 100 macros,
// flag 0 or 1, total length consistent with the counts, checksum. Returns
// true when all pass.
bool BackupHeaderValid(std::span<const uint8_t, 32> header);

// The backup check without any message: an existing regular file that opens
// for reading, is at least 32832 bytes and below 4 GiB, and whose header
// passes BackupHeaderValid. Nothing after byte 31 is examined.
BackupCheck CheckBackupFile(const std::filesystem::path& path);

// CheckBackupFile, and when a header check fails shows "PROFILE_FORMAT_ERROR"
// filled with the path in an OK box. Returns 1, 0, -2 or -3 as above.
int ValidateBackupFile(const std::filesystem::path& path, platform::Prompt& prompt,
                       const language::TextLookup& texts);

} // namespace tarvelon::profiles
