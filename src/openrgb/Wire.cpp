/*
 * Turns packets into bytes and back, with numbers in little-endian order whatever the machine's
 * own. ParseHeader judges the start of a stream, Reader takes a body apart, Writer builds one, and
 * Packet puts a header in front of it. Reader's methods all advance through Take, which holds the
 * bounds check and the lasting failure state.
 */
#include "openrgb/Wire.h"

#include <algorithm>

namespace tarvelon::openrgb {

namespace {

constexpr uint8_t kMagic[4] = {'O', 'R', 'G', 'B'};

uint32_t LoadU32(std::span<const uint8_t> bytes, std::size_t offset)
{
    // The caller makes sure four bytes are there. Each is widened before its shift, as a byte of
    // 0x80 or more shifted by 24 would not fit an int. 56 1A 00 00 gives 0x1A56, or 6742.
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

} // namespace

HeaderStatus ParseHeader(std::span<const uint8_t> bytes, Header& header)
{
    // A wrong magic is known from its first byte: no need to wait for the rest.
    const std::size_t magicBytes = std::min<std::size_t>(bytes.size(), 4);
    // Compares only what has arrived: "OR" goes on to Incomplete, "OX" fails at once, and no bytes
    // at all count as a match.
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicBytes), kMagic))
        return HeaderStatus::BadMagic;
    if (bytes.size() < kHeaderSize)
        return HeaderStatus::Incomplete;
    header.device = LoadU32(bytes, 4);
    header.id = LoadU32(bytes, 8);
    header.size = LoadU32(bytes, 12);
    return header.size > kMaxBodySize ? HeaderStatus::TooLarge : HeaderStatus::Ok;
}

void Writer::U16(uint16_t value)
{
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Writer::U32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void Writer::String(std::string_view text)
{
    // Cut to 65534 bytes so that the length with its NUL is at most 65535. "OK" becomes 03 00 4F
    // 4B 00.
    text = text.substr(0, 0xFFFE);
    U16(static_cast<uint16_t>(text.size() + 1));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
}

void Writer::PatchU32(std::size_t offset, uint32_t value)
{
    // Replaces bytes already written, so offset + 4 must not exceed Size().
    for (std::size_t i = 0; i < 4; ++i)
        m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool Reader::Take(std::size_t count)
{
    // Comparing with Left() avoids adding count to the offset, which could wrap. A failed read
    // leaves the offset where it was.
    if (m_failed || Left() < count) {
        m_failed = true;
        return false;
    }
    m_offset += count;
    return true;
}

std::optional<uint16_t> Reader::U16()
{
    const std::size_t at = m_offset;
    if (!Take(2))
        return std::nullopt;
    return static_cast<uint16_t>(m_bytes[at] | m_bytes[at + 1] << 8);
}

std::optional<uint32_t> Reader::U32()
{
    const std::size_t at = m_offset;
    if (!Take(4))
        return std::nullopt;
    return LoadU32(m_bytes, at);
}

std::optional<int32_t> Reader::I32()
{
    const std::optional<uint32_t> value = U32();
    if (!value)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::optional<std::string> Reader::String()
{
    const std::optional<uint16_t> length = U16();
    const std::size_t at = m_offset;
    // A length of 0 is valid and gives an empty string, not nullopt.
    if (!length || !Take(*length))
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(m_bytes.data() + at), *length);
    // The length counts the NUL; a client that left it out loses nothing.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::vector<uint8_t> Packet(uint32_t device, uint32_t id, std::span<const uint8_t> body)
{
    // Sized once and filled in place: header and body go out in one write.
    std::vector<uint8_t> bytes(kHeaderSize + body.size());
    std::copy(std::begin(kMagic), std::end(kMagic), bytes.begin());
    const auto put = [&bytes](std::size_t at, uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(4, device);
    put(8, id);
    put(12, static_cast<uint32_t>(body.size()));
    std::copy(body.begin(), body.end(), bytes.begin() + kHeaderSize);
    return bytes;
}

} // namespace tarvelon::openrgb
