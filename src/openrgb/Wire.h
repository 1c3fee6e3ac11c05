// The OpenRGB SDK's framing: the 16-byte packet header, the packet ids the
// server knows, and the little-endian primitives bodies are made of (u16,
// u32, strings with a u16 length that counts the NUL, colours as R, G, B, 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::openrgb {

// The newest protocol this server speaks; 6 exists only on OpenRGB's unreleased branch.
inline constexpr uint32_t kProtocolVersion = 5;
inline constexpr std::size_t kHeaderSize = 16;
// No request of ours comes near this (a full frame of 1050 is well under 1 KB);
// a header claiming more closes the connection before anything is allocated.
inline constexpr uint32_t kMaxBodySize = 64 * 1024;
inline constexpr uint32_t kDefaultPort = 6742;

enum PacketId : uint32_t {
    kRequestControllerCount = 0,
    kRequestControllerData = 1,
    kRequestProtocolVersion = 40,
    kSetClientName = 50,
    kDeviceListUpdated = 100,
    kRequestRescanDevices = 140,
    kRequestProfileList = 150,
    kSaveProfile = 151,
    kLoadProfile = 152,
    kDeleteProfile = 153,
    kRequestPluginList = 200,
    kPluginSpecific = 201,
    kResizeZone = 1000,
    kClearSegments = 1001,
    kAddSegment = 1002,
    kUpdateLeds = 1050,
    kUpdateZoneLeds = 1051,
    kUpdateSingleLed = 1052,
    kSetCustomMode = 1100,
    kUpdateMode = 1101,
    kSaveMode = 1102,
};

struct Header
{
    uint32_t device = 0;
    uint32_t id = 0;
    uint32_t size = 0; // body bytes after the header
};

enum class HeaderStatus {
    Incomplete, // fewer than 16 bytes so far
    Ok,
    BadMagic,
    TooLarge, // the body would exceed kMaxBodySize
};

// Reads the header at the start of `bytes`.
HeaderStatus ParseHeader(std::span<const uint8_t> bytes, Header& header);

// Builds bodies. Strings longer than a u16 length allows are cut.
class Writer
{
public:
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void String(std::string_view text);
    // 0x00BBGGRR, written as R, G, B, 0.
    void Colour(uint32_t colour) { U32(colour & 0x00FFFFFFu); }
    // Overwrites the u32 at `offset` (a size known only at the end).
    void PatchU32(std::size_t offset, uint32_t value);
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads bodies; every read checks the bytes are there and fails otherwise,
// after which the reader stays failed.
class Reader
{
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    std::optional<uint16_t> U16();
    std::optional<uint32_t> U32();
    std::optional<int32_t> I32();
    // A u16 length (counting the NUL) and the bytes; the text is returned without the NUL.
    std::optional<std::string> String();
    std::size_t Left() const { return m_bytes.size() - m_offset; }
    bool AtEnd() const { return Left() == 0; }

private:
    bool Take(std::size_t count);
    std::span<const uint8_t> m_bytes;
    std::size_t m_offset = 0;
    bool m_failed = false;
};

// Header and body as one buffer: clients read a small packet with one receive.
std::vector<uint8_t> Packet(uint32_t device, uint32_t id, std::span<const uint8_t> body);

} // namespace tarvelon::openrgb
