/*
 * Turns typed messages into frames and back, and moves them over a local stream socket. SendFrame
 * encodes a message and writes all of it, while ReceiveFrame alternates between the caller's
 * FrameDecoder and recv until one frame is complete. The decoder keeps surplus bytes between
 * calls, so one decoder must stay with one connection from start to end. The remaining functions
 * find the socket path, open the connection and check who is on the other end.
 */
#include "VkbdWire.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarvelon::usbbridge::wire {
namespace {

// A new MessageType has to be listed here too, or the decoder takes its first frame for a broken
// stream.
bool KnownType(std::uint8_t t)
{
    switch (static_cast<MessageType>(t)) {
    case MessageType::Hello:
    case MessageType::VendorReport:
    case MessageType::StatusWrite:
    case MessageType::Plugged:
    case MessageType::VendorInput:
    case MessageType::ConsumerInput:
    case MessageType::Control:
    case MessageType::ControlReply:
        return true;
    }
    return false;
}

} // namespace

std::vector<std::uint8_t> EncodeFrame(MessageType type, std::span<const std::uint8_t> payload)
{
    // Sized once and written in place: the frame's length is known up front.
    std::vector<std::uint8_t> out(kHeaderSize + payload.size());
    out[0] = static_cast<std::uint8_t>(type);
    const auto size = static_cast<std::uint32_t>(payload.size());
    // Low byte first, whatever the host's byte order: a 64-byte payload gives the length bytes 40
    // 00 00 00 and a 69-byte frame.
    for (int i = 0; i < 4; ++i)
        out[1 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
    return out;
}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes)
{
    if (m_broken)
        return;
    // Drop what has been consumed before growing the buffer.
    if (m_pos > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> FrameDecoder::Next()
{
    if (m_broken || m_buffer.size() - m_pos < kHeaderSize)
        return std::nullopt;
    const std::uint8_t* h = m_buffer.data() + m_pos;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(h[1 + i]) << (8 * i);
    // The header is judged before the payload arrives, so an oversized length is refused instead
    // of being buffered. The stream has no marker to resynchronise on, which is why the broken
    // state is final.
    if (!KnownType(h[0]) || size > kMaxPayload) {
        m_broken = true;
        return std::nullopt;
    }
    // An incomplete frame leaves m_pos alone, so its header is read again after the next Feed.
    // With 40 of 69 bytes here, 35 is less than 64 and the call yields nothing.
    if (m_buffer.size() - m_pos - kHeaderSize < size)
        return std::nullopt;
    Frame frame;
    frame.type = static_cast<MessageType>(h[0]);
    frame.payload.assign(h + kHeaderSize, h + kHeaderSize + size);
    m_pos += kHeaderSize + size;
    return frame;
}

std::string DefaultSocketPath()
{
    if (const char* explicitPath = std::getenv("TARVELON_VKBD_SOCKET"); explicitPath && *explicitPath)
        return explicitPath;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/tarvelon-vkbd.sock";
    return {};
}

int ConnectSocket(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room in sun_path for its terminating NUL, which the memcpy below copies
    // as well.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        errno = path.empty() ? ENOENT : ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and the caller needs the reason connect failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool SendFrame(int fd, MessageType type, std::span<const std::uint8_t> payload)
{
    const std::vector<std::uint8_t> bytes = EncodeFrame(type, payload);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<Frame> ReceiveFrame(int fd, FrameDecoder& decoder)
{
    for (;;) {
        // Asked before recv, because an earlier read may have brought several frames; reading
        // first could block while a complete one is already waiting.
        if (auto frame = decoder.Next())
            return frame;
        if (decoder.Broken())
            return std::nullopt;
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        decoder.Feed({buffer, static_cast<std::size_t>(n)});
    }
}

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace tarvelon::usbbridge::wire
