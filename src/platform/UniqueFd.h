// The one owner of a POSIX file descriptor: closes it when it goes, so that no
// early return leaks one. Header-only and free of Qt, so that every layer,
// the transport library included, can use it without linking the platform
// library.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace tarvelon::platform {

class UniqueFd
{
public:
    UniqueFd() = default;
    // Takes fd over; a negative fd means none.
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

    // Hands the descriptor to the caller, who closes it.
    int Release() { return std::exchange(m_fd, -1); }

    // Closes the descriptor held (if any) and takes fd. The errno of the
    // call that failed before the clean-up stays.
    void Reset(int fd = -1)
    {
        const int old = std::exchange(m_fd, fd);
        if (old >= 0) {
            const int error = errno;
            ::close(old);
            errno = error;
        }
    }

    // Closes now and reports close(2)'s result, which for some file systems
    // is where a failed write first shows: 0, or -1 with errno set.
    int Close() { return ::close(Release()); }

private:
    int m_fd = -1;
};

} // namespace tarvelon::platform
