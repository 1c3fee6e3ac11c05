// Whether the file a subcommand names can be used, said before the keyboard
// is touched, so that a wrong path is never taken for a missing keyboard.
#include "Commands.h"
#include "platform/FileIo.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarvelon::tools {

std::string UnreadableReason(const std::filesystem::path& file)
{
    if (platform::ReadFilePrefix(file, 1)) {
        return {};
    }
    const int error = errno;
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

std::string UnwritableReason(const std::filesystem::path& file)
{
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        return std::strerror(EISDIR);
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    return {};
}

} // namespace tarvelon::tools
