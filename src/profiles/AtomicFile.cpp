/*
 * Replaces a file as a whole and reads the start of one. WriteFileAtomically writes a temporary
 * file in the target's folder, flushes and closes it, then renames it over the target, so a reader
 * sees the old content or the new, not a mixture. Writing, flushing and renaming go through the
 * caller's FileIo, whose methods return the system call's result and leave the reason in errno. A
 * failure before the rename removes the temporary file and leaves the target untouched.
 */
#include "profiles/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelon::profiles {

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
    // One shared instance, built on first use; it holds no state of its own here.
    static FileIo io;
    return io;
}

namespace {

// 1 MiB at most goes into one write call, so 2.5 MiB take at least three.
constexpr std::size_t kWriteChunk = 1 << 20;

std::string ErrnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// An fd that closes itself; Close() reports the close error, which for some
// file systems is where a failed write first shows.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    // A copy would close the same descriptor a second time, possibly after the number had been
    // reused.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int Get() const { return m_fd; }
    int Close()
    {
        const int rc = ::close(m_fd);
        // Cleared even when close fails, so the destructor does not close the number again.
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// The file a write should replace: the target itself, or the file a symbolic
// link at the target names.
fs::path ResolveTarget(const fs::path& target)
{
    std::error_code ec;
    // symlink_status looks at the link itself. Renaming over a link would replace the link and
    // leave the file it names unchanged.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            return resolved;
        }
    }
    return target;
}

// Creates a fresh temporary file beside `target`; its name starts with a dot
// and the target's name so that a stale one is easy to recognise.
int CreateTemporary(const fs::path& target, fs::path& tempPath)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[20];
        // 48 random bits print as 12 hex digits; with ".tmp-" and the final zero that is 18 of the
        // 20 bytes.
        std::snprintf(suffix, sizeof suffix, ".tmp-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        tempPath = target.parent_path() / ("." + target.filename().string() + suffix);
        // O_EXCL refuses a name that already exists, so no other file is overwritten. Being in the
        // target's folder lets the rename stay within one file system.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Just a name collision is worth another try; other errors would meet the next name too.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const fs::path& folder)
{
    // A bare file name such as "store.dat" has an empty parent, which means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename itself has already happened
        ::close(fd);
    }
}

} // namespace

FileResult WriteFileAtomically(const fs::path& requested, std::span<const uint8_t> bytes, FileIo& io)
{
    FileResult result;
    const fs::path target = ResolveTarget(requested);
    fs::path tempPath;
    Fd fd(CreateTemporary(target, tempPath));
    if (fd.Get() < 0) {
        result.message = ErrnoText("cannot create a temporary file beside " + target.string(), errno);
        return result;
    }
    // The error number is passed in because close and unlink may overwrite errno.
    auto fail = [&](const std::string& what, int error) {
        if (fd.Get() >= 0) {
            fd.Close();
        }
        ::unlink(tempPath.c_str());
        result.message = ErrnoText(what + " " + tempPath.string(), error);
        return result;
    };

    struct stat existing
    {};
    // The new file takes over the permission bits of the one it replaces; otherwise the rename
    // would reset them to the defaults.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd.Get(), existing.st_mode & 07777);
    }

    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t chunk = std::min(kWriteChunk, bytes.size() - written);
        const ssize_t n = io.Write(fd.Get(), bytes.data() + written, chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing is reported as a full disk, since repeating it could loop
        // forever.
        if (n <= 0) {
            return fail("cannot write", n < 0 ? errno : ENOSPC);
        }
        written += static_cast<std::size_t>(n);
    }
    // Must come before the rename, or a power cut could leave the target's name on data that never
    // reached the disk.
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

std::optional<std::vector<uint8_t>> ReadFilePrefix(const fs::path& file, std::size_t maxBytes)
{
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return std::nullopt;
    }
    struct stat info
    {};
    // Asks about the descriptor already open, so the check and the size belong to the very file
    // being read.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // The smaller of limit and size: with a limit of 32, a 10-byte file gives 10 bytes. An empty
    // file gives an empty vector, not nullopt.
    const std::size_t want = std::min<uint64_t>(maxBytes, static_cast<uint64_t>(info.st_size));
    std::vector<uint8_t> bytes(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break; // the file shrank under us: hand back what is there
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace tarvelon::profiles
