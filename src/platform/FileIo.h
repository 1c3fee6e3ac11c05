// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelon::platform {

// The bytes of a regular file; nullopt when it is missing, not a regular file or unreadable.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Replaces file with bytes through a temporary file in the same folder, flushed and renamed over
// it, so that readers see either the old or the new content, never a torn one. An existing file
// keeps its permission bits; a new one gets 0666 less the umask (or `newFileMode` when given).
// A symbolic link is followed and its target replaced. The folder must exist. True on success.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::optional<unsigned> newFileMode = std::nullopt);

} // namespace tarvelon::platform
