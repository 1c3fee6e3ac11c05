#include "platform/FileIo.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelon::platform {

namespace fs = std::filesystem;

ssize_t FileIo::Write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int FileIo::Sync(int fd)
{
    return ::fsync(fd);
}

int FileIo::Rename(const fs::path& from, const fs::path& to)
{
    return std::rename(from.c_str(), to.c_str());
}

FileIo& SystemFileIo()
{
    static FileIo io;
    return io;
}

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;

std::string ErrnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// The file a write should replace: the target itself, or the file a symbolic
// link at the target names.
fs::path ResolveTarget(const fs::path& target)
{
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            return resolved;
        }
    }
    return target;
}

// Creates a fresh temporary file beside `target`; its name starts with a dot
// and the target's name so that a stale one is easy to recognise. It never
// follows a link planted under the temporary name.
int CreateTemporary(const fs::path& target, mode_t mode, fs::path& tempPath)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".tmp-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        tempPath = target.parent_path() / ("." + target.filename().string() + suffix);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const fs::path& folder)
{
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get()); // best effort: the rename itself has already happened
    }
}

// Opens a regular file for reading. Non-blocking, so that a pipe planted
// where a file should be cannot hang the reader; that makes no difference to
// reads of a regular file.
int OpenRegularFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info
    {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Appends up to maxBytes read from fd to bytes; false with errno set on a read error.
template <typename Bytes>
bool ReadUpTo(int fd, std::size_t maxBytes, Bytes& bytes)
{
    char buffer[16384];
    while (maxBytes > 0) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break; // the end, or the file shrank under us: hand back what is there
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
        maxBytes -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

FileResult WriteFileAtomically(const fs::path& requested, std::span<const uint8_t> bytes, FileIo& io,
                               std::optional<unsigned> newFileMode)
{
    FileResult result;
    const fs::path target = ResolveTarget(requested);

    // The file being replaced lends its permission bits; anything but a
    // regular file is no file to replace.
    std::optional<mode_t> mode;
    struct stat existing
    {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            result.message = target.string() + " is not a regular file";
            return result;
        }
        mode = existing.st_mode & 07777;
    } else if (newFileMode) {
        mode = static_cast<mode_t>(*newFileMode);
    }

    fs::path tempPath;
    UniqueFd fd(CreateTemporary(target, mode.value_or(0666), tempPath));
    if (fd.Get() < 0) {
        result.message = ErrnoText("cannot create a temporary file beside " + target.string(), errno);
        return result;
    }
    auto fail = [&](const std::string& what, int error) {
        fd.Reset();
        ::unlink(tempPath.c_str());
        result.message = ErrnoText(what + " " + tempPath.string(), error);
        return result;
    };

    // The creation mode passed the umask; the kept or asked-for mode must not.
    if (mode && ::fchmod(fd.Get(), *mode) != 0) {
        return fail("cannot set the permissions of", errno);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t chunk = std::min(kWriteChunk, bytes.size() - written);
        const ssize_t n = io.Write(fd.Get(), bytes.data() + written, chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail("cannot write", n < 0 ? errno : ENOSPC);
        }
        written += static_cast<std::size_t>(n);
    }
    if (io.Sync(fd.Get()) != 0) {
        return fail("cannot flush", errno);
    }
    if (fd.Close() != 0) {
        return fail("cannot close", errno);
    }
    if (io.Rename(tempPath, target) != 0) {
        return fail("cannot rename over " + target.string() + ":", errno);
    }
    SyncFolder(target.parent_path());
    result.ok = true;
    return result;
}

FileResult WriteFileAtomically(const fs::path& target, std::string_view bytes, FileIo& io,
                               std::optional<unsigned> newFileMode)
{
    return WriteFileAtomically(
        target, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), io, newFileMode);
}

std::optional<std::string> ReadWholeFile(const fs::path& file)
{
    UniqueFd fd(OpenRegularFile(file));
    std::string bytes;
    if (fd.Get() < 0 || !ReadUpTo(fd.Get(), bytes.max_size(), bytes)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadFilePrefix(const fs::path& file, std::size_t maxBytes)
{
    UniqueFd fd(OpenRegularFile(file));
    if (fd.Get() < 0) {
        return std::nullopt;
    }
    // Reserve no more than the file holds: a caller's limit may be far above it.
    struct stat info
    {};
    std::vector<uint8_t> bytes;
    if (::fstat(fd.Get(), &info) == 0) {
        bytes.reserve(std::min<uint64_t>(maxBytes, static_cast<uint64_t>(info.st_size)));
    }
    if (!ReadUpTo(fd.Get(), maxBytes, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tarvelon::platform
