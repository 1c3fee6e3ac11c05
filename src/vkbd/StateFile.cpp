// The state file of the virtual keyboard: its memory between runs.
#include "platform/FileIo.h"
#include "vkbd/FirmwareModel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvelon::vkbd {
namespace {

std::string Describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

bool SaveStateFile(const FirmwareModel& model, const std::string& path, std::string& error)
{
    // Written beside the target and renamed over it, so a crash or a full disk
    // never leaves a half-written state file behind. A new one is the user's
    // alone, as the keyboard's memory holds their key maps and macros.
    const platform::FileResult written =
        platform::WriteFileAtomically(path, model.SaveState(), platform::SystemFileIo(), 0600u);
    if (!written) {
        error = written.message;
        return false;
    }
    return true;
}

bool LoadStateFile(FirmwareModel& model, const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Describe("cannot open", path);
        return false;
    }
    std::vector<std::uint8_t> image;
    std::uint8_t buffer[65536];
    // A state file is a few tens of kilobytes; refuse anything absurd.
    constexpr std::size_t kLimit = 4u << 20;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Describe("cannot read", path);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        image.insert(image.end(), buffer, buffer + n);
        if (image.size() > kLimit) {
            error = path + ": too large for a state file";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    if (!model.RestoreState(image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tarvelon::vkbd
