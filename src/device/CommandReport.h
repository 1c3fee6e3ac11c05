// The 64-byte report that carries every request to the keyboard and every reply
// from it on the vendor interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvelon::device {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::size_t kPayloadSize = 56;
inline constexpr std::uint8_t kReportId = 4;

// One report as raw bytes.
using Report = std::array<std::uint8_t, kReportSize>;

// Byte positions inside a report.
inline constexpr std::size_t kPosReportId = 0;
inline constexpr std::size_t kPosChecksum = 1; // 16 bits, little-endian
inline constexpr std::size_t kPosCommand = 3;
inline constexpr std::size_t kPosLength = 4;
inline constexpr std::size_t kPosAddress = 5; // 16 bits, little-endian
inline constexpr std::size_t kPosStatus = 7;
inline constexpr std::size_t kPosPayload = 8;

// Reply status values that mean the keyboard refused the request.
inline constexpr std::uint8_t kStatusFF = 0xFF;
inline constexpr std::uint8_t kStatusFE = 0xFE;

// The command codes the keyboard understands.
enum class CommandCode : std::uint8_t {
    BeginWrite = 0x01,
    EndWrite = 0x02,
    ReadInfo = 0x03,
    WriteInfo = 0x04,
    ReadParams = 0x05,
    WriteParams = 0x06,
    ReadKeyMap = 0x07,
    WriteKeyMap = 0x08,
    ReadMacros = 0x09,
    WriteMacros = 0x0A,
    Command0B = 0x0B,
    Command0C = 0x0C,
    Test = 0x0D,
    Command0E = 0x0E,
    ReadDefaultKeyMap = 0x0F,
    ReadKeyColors = 0x10,
    WriteKeyColors = 0x11,
};

// Sum of bytes 3..63 of a 64-byte report, as stored in bytes 1-2.
std::uint16_t ReportChecksum(std::span<const std::uint8_t, kReportSize> report);

struct CommandReport
{
    std::array<std::uint8_t, kReportSize> bytes{};

    // A zeroed request with report id, command, length and address filled in;
    // the checksum is left for Seal() once the payload is in place.
    static CommandReport Request(CommandCode command, std::uint8_t length, std::uint16_t address);

    std::uint8_t Command() const { return bytes[kPosCommand]; }
    std::uint8_t Length() const { return bytes[kPosLength]; }
    std::uint16_t Address() const;
    std::uint8_t Status() const { return bytes[kPosStatus]; }
    std::uint16_t Checksum() const;
    std::span<std::uint8_t, kPayloadSize> Payload()
    {
        return std::span(bytes).subspan<kPosPayload, kPayloadSize>();
    }
    std::span<const std::uint8_t, kPayloadSize> Payload() const
    {
        return std::span(bytes).subspan<kPosPayload, kPayloadSize>();
    }

    // Computes the checksum over bytes 3..63 and stores it; call after every other byte is final.
    void Seal();
    // True when bytes 1-2 hold the checksum of bytes 3..63.
    bool ChecksumValid() const { return Checksum() == ReportChecksum(bytes); }
};

} // namespace tarvelon::device
