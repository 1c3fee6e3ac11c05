// A named mutex shared by this user's processes: the lock file "<runtime dir>/<name>.lock" held
// with flock for the owner's life. The kernel drops the lock when the owner ends, however it ends,
// so a crashed instance never leaves a stale mutex behind.
#pragma once

#include "platform/UniqueFd.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelon::platform {

class NamedMutex
{
public:
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // "OpenMutex": true when some open handle (normally another process) holds the mutex.
    static bool ExistsElsewhere(std::string_view name);

    // Creates the mutex owned by this process; nullptr when the runtime folder or lock file cannot
    // be made or another handle already holds it.
    static std::unique_ptr<NamedMutex> Create(std::string_view name);

    // The handle a second start keeps after opening the existing mutex: it refers to the same
    // name but holds no lock. nullptr when nobody holds the mutex.
    static std::unique_ptr<NamedMutex> OpenExisting(std::string_view name);

    // True when this handle holds the lock (made by Create).
    bool Owns() const { return m_fd.Valid(); }
    const std::string& Name() const { return m_name; }

    // The lock file used for name; names are made safe for a file name ('/' becomes '_').
    static std::string LockFileFor(std::string_view name);

private:
    NamedMutex(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}

    std::string m_name;
    // Closing it releases the lock. The file stays: removing it would let a newcomer lock a fresh
    // file while a waiter still holds the old one open.
    UniqueFd m_fd;
};

} // namespace tarvelon::platform
