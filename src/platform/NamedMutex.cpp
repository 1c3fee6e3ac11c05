/*
 * Uses flock on a per-user lock file as a mutex between processes. Create takes an exclusive lock
 * and keeps the descriptor in the returned object, while ExistsElsewhere only probes the file and
 * lets go. OpenExisting builds on that probe and returns an object without a descriptor.
 */
#include "platform/NamedMutex.h"

#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvelon::platform {

std::string NamedMutex::LockFileFor(std::string_view name)
{
    const auto folder = XdgRuntimeDir();
    if (folder.empty()) {
        return {};
    }
    std::string safe(name);
    for (char& c : safe) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    return (folder / (safe + ".lock")).string();
}

bool NamedMutex::ExistsElsewhere(std::string_view name)
{
    const std::string file = LockFileFor(name);
    if (file.empty()) {
        return false;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false; // never created, so nobody holds it
    }
    int rc = 0;
    do {
        // A shared lock is refused while an exclusive one is held, yet probes do not refuse each
        // other. flock belongs to the open file, so a mutex held by this same process is noticed
        // too.
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Evaluated before close, which may change errno.
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also releases our probe lock
    return held;
}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name)
{
    const std::string file = LockFileFor(name);
    if (file.empty()) {
        return nullptr;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return nullptr;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    // The object owns the descriptor from here on, and the lock lasts as long as it does.
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::string(name), fd));
}

std::unique_ptr<NamedMutex> NamedMutex::OpenExisting(std::string_view name)
{
    if (!ExistsElsewhere(name)) {
        return nullptr;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::string(name), -1));
}

} // namespace tarvelon::platform
