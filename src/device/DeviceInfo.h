// The keyboard's 44-byte device information block (command 0x03 / 0x04).
#pragma once

#include <array>
#include <cstdint>

namespace tarvelon::device {

inline constexpr std::size_t kDeviceInfoSize = 44;
inline constexpr std::size_t kInfoPosFirmware = 8;  // 16 bits, little-endian
inline constexpr std::size_t kInfoPosProfile = 10;  // active slot 0..2
inline constexpr std::size_t kInfoPosCapacity = 11; // macro capacity in 128-byte units
inline constexpr std::size_t kInfoPosModes = 12;    // 32 lighting mode codes, 0 = empty
inline constexpr std::size_t kModeListSize = 32;
inline constexpr std::uint32_t kMacroCapacityUnit = 128;

struct DeviceInfo
{
    // Bytes 0-7 are not interpreted here and travel back unchanged on a write.
    std::array<std::uint8_t, kDeviceInfoSize> bytes{};

    // Firmware version, e.g. 0x0102 for 1.02.
    std::uint16_t FirmwareVersion() const;
    // Active profile slot as the keyboard reports it (0..2 on a sane keyboard).
    int ActiveProfile() const;
    // Macro area size in bytes (byte 11 x 128).
    std::uint32_t MacroCapacityBytes() const;
    // The lighting mode codes the keyboard supports; 0 marks an empty entry.
    std::array<std::uint8_t, kModeListSize> ModeList() const;
    // True when the mode list contains the given code.
    bool SupportsMode(std::uint8_t code) const;
};

} // namespace tarvelon::device
