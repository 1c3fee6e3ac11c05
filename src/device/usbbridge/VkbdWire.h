// The cable between libUsbBridge.so's virtual backend and tarvelon-vkbd: a
// local stream socket carrying framed messages.
//
// A frame is one type byte, a 32-bit little-endian payload length and the
// payload. A connection starts with Hello (a bridge: vendor reports, status
// writes, attach/removal) or Control (a one-shot control command answered by
// ControlReply, then closed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::usbbridge::wire {

enum class MessageType : std::uint8_t {
    Hello = 0x01,         // bridge -> keyboard: payload one byte, kProtocolVersion
    VendorReport = 0x10,  // bridge -> keyboard: one 64-byte output report of the vendor interface
    StatusWrite = 0x11,   // bridge -> keyboard: data written to the LED interface
    Plugged = 0x20,       // keyboard -> bridge: one byte, 1 attached, 0 removed
    VendorInput = 0x21,   // keyboard -> bridge: one input report of the vendor interface (a reply)
    ConsumerInput = 0x22, // keyboard -> bridge: one input report of the consumer interface (an event)
    Control = 0x30,       // control -> keyboard: the command's words, each ended by a NUL byte
    ControlReply = 0x31,  // keyboard -> control: exit code byte, then the output text
};

inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 5;
// Large enough for any memory dump of the keyboard in hex; a frame that
// announces more breaks the connection.
inline constexpr std::size_t kMaxPayload = 1u << 20;

struct Frame
{
    MessageType type = MessageType::Hello;
    std::vector<std::uint8_t> payload;
};

std::vector<std::uint8_t> EncodeFrame(MessageType type, std::span<const std::uint8_t> payload);

// Splits a byte stream into frames. After a frame with an unknown type or an
// oversized length the decoder is broken and yields nothing more.
class FrameDecoder
{
public:
    void Feed(std::span<const std::uint8_t> bytes);
    std::optional<Frame> Next();
    bool Broken() const { return m_broken; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    bool m_broken = false;
};

// The socket path: TARVELON_VKBD_SOCKET, else $XDG_RUNTIME_DIR/tarvelon-vkbd.sock.
// Empty when neither is set.
std::string DefaultSocketPath();

// Connects a blocking, close-on-exec stream socket to the path. Returns the
// descriptor, or -1 with errno set (ENOENT, ECONNREFUSED, ENAMETOOLONG ...).
int ConnectSocket(const std::string& path);

// Writes the whole frame (no SIGPIPE). Returns false when the peer is gone.
bool SendFrame(int fd, MessageType type, std::span<const std::uint8_t> payload);

// Reads until one whole frame is decoded. Returns nullopt on end of stream, an
// error or a broken stream.
std::optional<Frame> ReceiveFrame(int fd, FrameDecoder& decoder);

// True when the peer of a connected local socket runs as the same user.
bool PeerIsSameUser(int fd);

} // namespace tarvelon::usbbridge::wire
