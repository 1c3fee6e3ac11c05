#include "platform/ProcessLookup.h"

#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvelon::platform {
namespace {

std::vector<uint32_t> ListPids(const std::filesystem::path& procRoot)
{
    std::vector<uint32_t> pids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        uint32_t pid = 0;
        const auto [ptr, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (err == std::errc() && ptr == name.data() + name.size() && pid != 0) {
            pids.push_back(pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string ImageNameOf(const std::filesystem::path& processFolder)
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(processFolder / "exe", ec);
    if (!ec && !exe.empty()) {
        std::string name = exe.filename().string();
        // A replaced executable keeps running under its old, now deleted, name.
        constexpr std::string_view kDeleted = " (deleted)";
        if (name.ends_with(kDeleted)) {
            name.resize(name.size() - kDeleted.size());
        }
        return name;
    }
    // Another user's process hides its exe link; its command line is still public.
    if (auto cmdline = ReadWholeFile(processFolder / "cmdline"); cmdline && !cmdline->empty()) {
        const std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (!first.empty()) {
            return std::filesystem::path(first).filename().string();
        }
    }
    if (auto comm = ReadWholeFile(processFolder / "comm"); comm) {
        while (!comm->empty() && comm->back() == '\n') {
            comm->pop_back();
        }
        return *comm;
    }
    return {};
}

// When the process started, in clock ticks since boot (field 22 of its stat line); processes
// whose stat cannot be read count as the youngest.
uint64_t StartTimeOf(const std::filesystem::path& processFolder)
{
    constexpr uint64_t kUnknown = UINT64_MAX;
    const auto stat = ReadWholeFile(processFolder / "stat");
    if (!stat) {
        return kUnknown;
    }
    // The name in parentheses may hold spaces and parentheses itself: the fields start after the last ')'.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) {
        return kUnknown;
    }
    std::istringstream fields(stat->substr(close + 1));
    std::string skipped;
    for (int field = 3; field < 22; ++field) { // state ... itrealvalue
        fields >> skipped;
    }
    uint64_t ticks = 0;
    return (fields >> ticks) ? ticks : kUnknown;
}

} // namespace

uint32_t FindProcessByImageName(std::string_view imageName, const std::filesystem::path& procRoot)
{
    if (imageName.empty()) {
        return 0;
    }
    const uid_t self = ::geteuid();
    // Oldest first, not lowest pid first: once pids wrap around, a new start can have a lower pid
    // than the instance it must find, and would then find itself and tell nobody.
    uint32_t oldest = 0;
    uint64_t oldestStart = 0;
    for (const uint32_t pid : ListPids(procRoot)) {
        // Only this user's processes: another user's instance has its own mutex
        // and socket, and telling it (or finding it first) would leave ours untold.
        struct stat info
        {};
        const std::filesystem::path folder = procRoot / std::to_string(pid);
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != self) {
            continue;
        }
        const std::string name = ImageNameOf(folder);
        if (name.empty() || !EqualsIgnoreAsciiCase(name, imageName)) {
            continue;
        }
        const uint64_t started = StartTimeOf(folder);
        if (oldest == 0 || started < oldestStart) {
            oldest = pid;
            oldestStart = started;
        }
    }
    return oldest;
}

uint32_t FindProcessByImageName(std::string_view imageName)
{
    return FindProcessByImageName(imageName, "/proc");
}

} // namespace tarvelon::platform
