// The state file of the virtual keyboard: its memory between runs.
#include "FirmwareModel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvelon::vkbd {
namespace {

// Reads errno, so it must run before a close or unlink that could overwrite the value, as the
// callers here do.
std::string Describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left; a signal that interrupts it only repeats the call.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool SaveStateFile(const FirmwareModel& model, const std::string& path, std::string& error)
{
    const std::vector<std::uint8_t> image = model.SaveState();
    // Write beside the target and rename over it, so a crash or a full disk
    // never leaves a half-written state file behind.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X's in temp itself, so the later rename and unlink use the name really
    // created.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = Describe("cannot create", temp);
        return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    const bool written = WriteAll(fd, image.data(), image.size()) && ::fsync(fd) == 0;
    if (!written) {
        error = Describe("cannot write", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = Describe("cannot replace", path);
        ::unlink(temp.c_str());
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
        // Checked after every chunk of at most 64 KiB, so a huge or endless file stops just past 4
        // MiB (4 << 20 = 4194304 bytes) instead of filling memory. A file of exactly that size
        // still passes.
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
