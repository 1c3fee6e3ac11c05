#include "platform/FileChangeWatch.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelon::platform {
namespace {

// Everything that can make a copy of a file in this folder stale, and the folder's own end.
constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                   IN_DONT_FOLLOW;

// True when no component of the absolute path is a symbolic link.
bool FreeOfLinks(const std::filesystem::path& path)
{
    std::filesystem::path walked;
    for (const auto& part : path) {
        walked /= part;
        struct stat info
        {};
        if (::lstat(walked.c_str(), &info) != 0) {
            return errno == ENOENT && walked == path; // only the file itself may be missing
        }
        if (S_ISLNK(info.st_mode)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<uint64_t> FileChangeWatch::Followed::Changes() const
{
    // Acquire pairs with the watcher's release, so a reader that sees a count also sees
    // that the watch was lost before it.
    const uint64_t count = m_count.load(std::memory_order_acquire);
    if (m_lost.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return count;
}

FileChangeWatch::FileChangeWatch()
{
    m_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_notices < 0 || m_wake < 0) {
        return; // nothing is followed; readers look at their files themselves
    }
    m_thread = std::thread([this] { Run(); });
}

FileChangeWatch::~FileChangeWatch()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
        entry.followed->m_lost.store(true, std::memory_order_release);
    }
    if (m_notices >= 0) {
        ::close(m_notices);
    }
    if (m_wake >= 0) {
        ::close(m_wake);
    }
}

std::shared_ptr<const FileChangeWatch::Followed> FileChangeWatch::Follow(const std::filesystem::path& file)
{
    if (!m_thread.joinable()) {
        return nullptr;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec).lexically_normal();
    if (ec || !absolute.has_filename() || !FreeOfLinks(absolute)) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    const int watch = ::inotify_add_watch(m_notices, absolute.parent_path().c_str(), kFolderEvents);
    if (watch < 0) {
        return nullptr;
    }
    auto followed = std::make_shared<Followed>();
    m_entries.push_back(Entry{watch, absolute.filename().string(), followed});
    return followed;
}

void FileChangeWatch::Run()
{
    // Large enough for many notices at once; each is a header plus a padded name.
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    std::array<pollfd, 2> fds{pollfd{m_notices, POLLIN, 0}, pollfd{m_wake, POLLIN, 0}};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[1].revents != 0) {
            return;
        }
        for (;;) {
            const ssize_t n = ::read(m_notices, buffer.data(), buffer.size());
            if (n > 0) {
                Dispatch(buffer.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            break; // drained (EAGAIN) or broken
        }
    }
    // The channel broke: nothing is followed any more.
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
        entry.followed->m_lost.store(true, std::memory_order_release);
    }
}

void FileChangeWatch::Dispatch(const char* data, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    std::size_t offset = 0;
    while (offset + sizeof(inotify_event) <= length) {
        inotify_event event{};
        std::memcpy(&event, data + offset, sizeof event);
        const std::size_t size = sizeof(inotify_event) + event.len;
        if (offset + size > length) {
            break;
        }
        // The name is NUL-padded to its field's length.
        const char* nameStart = data + offset + sizeof(inotify_event);
        const std::string_view name(nameStart, ::strnlen(nameStart, event.len));
        offset += size;

        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            // Notices were dropped: any file may have changed.
            for (Entry& entry : m_entries) {
                entry.followed->m_count.fetch_add(1, std::memory_order_release);
            }
            continue;
        }
        const bool folderGone = (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0;
        for (Entry& entry : m_entries) {
            if (entry.watch != event.wd) {
                continue;
            }
            if (folderGone) {
                entry.followed->m_lost.store(true, std::memory_order_release);
            } else if (name == entry.name) {
                entry.followed->m_count.fetch_add(1, std::memory_order_release);
            }
        }
    }
}

} // namespace tarvelon::platform
