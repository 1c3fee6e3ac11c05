/*
 * Decodes the fields of the information block from its raw bytes on each call, so a byte patched
 * in place shows in the next result.
 */
#include "device/DeviceInfo.h"

#include <algorithm>

namespace tarvelon::device {

std::uint16_t DeviceInfo::FirmwareVersion() const
{
    return static_cast<std::uint16_t>(bytes[kInfoPosFirmware] | (bytes[kInfoPosFirmware + 1] << 8));
}

int DeviceInfo::ActiveProfile() const
{
    return bytes[kInfoPosProfile];
}

std::uint32_t DeviceInfo::MacroCapacityBytes() const
{
    // A capacity byte of 16 gives 2048 bytes, and the largest, 255, gives 32640.
    return std::uint32_t{bytes[kInfoPosCapacity]} * kMacroCapacityUnit;
}

std::array<std::uint8_t, kModeListSize> DeviceInfo::ModeList() const
{
    std::array<std::uint8_t, kModeListSize> modes{};
    std::copy_n(bytes.begin() + kInfoPosModes, kModeListSize, modes.begin());
    return modes;
}

bool DeviceInfo::SupportsMode(std::uint8_t code) const
{
    // 0 marks an empty entry, so searching for it would find the unused places in the list.
    if (code == 0)
        return false;
    const auto modes = ModeList();
    return std::find(modes.begin(), modes.end(), code) != modes.end();
}

} // namespace tarvelon::device
