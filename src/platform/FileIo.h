// Whole-file reads, and whole-file writes that never leave a torn file behind:
// the bytes go to a temporary file beside the target, are flushed to the disk,
// the temporary file is renamed over the target and the folder is flushed. A
// crash, a full disk or a pulled plug at any moment leaves either the old file
// or the new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarvelon::platform {

// The system calls a write goes through; tests replace them to make a write
// fail, or to stop the process, at a chosen point.
class FileIo
{
public:
    virtual ~FileIo() = default;
    // As write(2): bytes written, or -1 with errno set.
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    // As fsync(2): 0, or -1 with errno set.
    virtual int Sync(int fd);
    // As rename(2): 0, or -1 with errno set.
    virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
};

// The real system calls.
FileIo& SystemFileIo();

struct FileResult
{
    bool ok = false;
    std::string message; // why it failed, for logs and the command-line tool

    explicit operator bool() const { return ok; }
};

// Replaces `target` with exactly `bytes`. A target that is a symbolic link is
// followed, so the link stays and the file it names is replaced; a target that
// exists but is no regular file is refused. A replaced file keeps its
// permission bits; a new one gets 0666 less the umask, or exactly
// `newFileMode` when given. The folder must exist. On failure the target is
// untouched and the temporary file removed.
FileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                               FileIo& io = SystemFileIo(),
                               std::optional<unsigned> newFileMode = std::nullopt);
FileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                               FileIo& io = SystemFileIo(),
                               std::optional<unsigned> newFileMode = std::nullopt);

// The bytes of a regular file; nullopt, with errno saying why, when it is
// missing, not a regular file (EISDIR for a folder, EINVAL otherwise) or
// unreadable. A pipe planted where the file should be does not block.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// At most maxBytes from the start of a regular file; fewer when the file is
// shorter. nullopt, with errno set, on the failures of ReadWholeFile.
std::optional<std::vector<uint8_t>> ReadFilePrefix(const std::filesystem::path& file, std::size_t maxBytes);

} // namespace tarvelon::platform
