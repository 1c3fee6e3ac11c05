// Notices of changes to files, answered without a system call per question.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarvelon::platform {

// A background thread follows the system's change notices for the folders of the
// followed files and counts them per file, so that a reader that keeps a parsed copy
// of a file can tell cheaply whether the copy may be stale. Where the system cannot
// follow a file, the answer is "unknown" and the reader must look at the file itself.
class FileChangeWatch
{
public:
    // One followed file. Changes() is safe to call from any thread.
    class Followed
    {
    public:
        // A count that grows whenever the file may have changed (written, replaced,
        // created, removed, its times or permissions set); nullopt once it can no
        // longer be followed (its folder was removed or renamed, or the watch ended).
        std::optional<uint64_t> Changes() const;

    private:
        friend class FileChangeWatch;
        std::atomic<uint64_t> m_count{0};
        std::atomic<bool> m_lost{false};
    };

    FileChangeWatch();
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    // Starts following file, which need not exist yet; its folder must. Null when the
    // file cannot be followed: no change notices on this system, a folder that is missing,
    // or a path that goes through a symbolic link (a link can be turned elsewhere without
    // a notice). A file that is a link itself is followed as a name only, so it is refused too.
    std::shared_ptr<const Followed> Follow(const std::filesystem::path& file);

private:
    struct Entry
    {
        int watch = -1;
        std::string name;
        std::shared_ptr<Followed> followed;
    };

    void Run();
    void Dispatch(const char* data, std::size_t length);

    int m_notices = -1; // the system's notice channel
    int m_wake = -1;    // tells the thread to stop
    std::mutex m_mutex;
    std::vector<Entry> m_entries; // guarded by m_mutex
    std::thread m_thread;
};

} // namespace tarvelon::platform
