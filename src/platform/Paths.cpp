/*
 * Finds the program's own folder and the user's folders from /proc, the environment and the
 * password database. The XDG functions share one pattern: an absolute path in the variable wins,
 * otherwise a default below the home folder is used. The runtime folder differs, because its
 * variable must name an existing folder and its fallback in /tmp must pass EnsurePrivateFolder.
 * Failures come back as empty paths or false rather than exceptions from the file system calls
 * that take an error code.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelon::platform {
namespace {

std::filesystem::path AbsoluteFromEnv(const char* variable)
{
    const char* value = std::getenv(variable);
    // Relative values are invalid for the XDG variables and are ignored.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

} // namespace

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder()
{
    const auto exe = ExecutablePath();
    return exe.empty() ? exe : exe.parent_path();
}

std::filesystem::path HomeFolder()
{
    if (auto home = AbsoluteFromEnv("HOME"); !home.empty()) {
        return home;
    }
    // Reached when HOME is unset, empty or relative; without a password entry the root folder is
    // the last resort.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::filesystem::path(entry->pw_dir)
                                                        : std::filesystem::path("/");
}

std::filesystem::path XdgDataHome()
{
    auto path = AbsoluteFromEnv("XDG_DATA_HOME");
    return path.empty() ? HomeFolder() / ".local" / "share" : path;
}

std::filesystem::path XdgConfigHome()
{
    auto path = AbsoluteFromEnv("XDG_CONFIG_HOME");
    return path.empty() ? HomeFolder() / ".config" : path;
}

std::filesystem::path XdgStateHome()
{
    auto path = AbsoluteFromEnv("XDG_STATE_HOME");
    return path.empty() ? HomeFolder() / ".local" / "state" : path;
}

bool EnsurePrivateFolder(const std::filesystem::path& folder)
{
    // An existing entry is no failure yet; the checks below decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st
    {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a folder. Type and owner are checked before chmod, which would follow a link.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return false;
    }
    // Any group or other bit counts: 0755 & 077 is 055, so the mode is tightened, while 0700 gives
    // 0 and is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

std::filesystem::path XdgRuntimeDir()
{
    if (auto path = AbsoluteFromEnv("XDG_RUNTIME_DIR"); !path.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            return path;
        }
        // A variable naming a folder that does not exist (a session without one) is ignored.
    }
    // A fixed name so that every instance of this user meets in it; a folder someone else made
    // first is never trusted.
    std::filesystem::path fallback = "/tmp/tarvelon-runtime-" + std::to_string(::getuid());
    return EnsurePrivateFolder(fallback) ? fallback : std::filesystem::path();
}

std::filesystem::path LocalAppData(bool create)
{
    auto path = XdgDataHome();
    if (create) {
        std::error_code ec;
        // The error code keeps a failure from throwing; the path is returned either way.
        std::filesystem::create_directories(path, ec);
    }
    return path;
}

} // namespace tarvelon::platform
