// The memory of the virtual keyboard, its factory state and its byte image
// for the state file. Internal to the model; not thread-safe on its own.
#pragma once

#include "vkbd/FirmwareModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::vkbd {

// Fields of the 44-byte information block.
inline constexpr std::size_t kInfoFirmware = 8; // 16 bits, little-endian
inline constexpr std::size_t kInfoActiveSlot = 10;
inline constexpr std::size_t kInfoCapacity = 11;
inline constexpr std::size_t kInfoModes = 12;
inline constexpr std::size_t kInfoModeCount = 32;

inline constexpr std::size_t kColourSlotSize = kColourBankSize * kColourBankCount;

struct ModelMemory
{
    std::array<std::uint8_t, kInfoSize> info{};
    std::array<std::uint8_t, kParamAreaSize> params{};
    std::array<std::array<std::uint8_t, kKeyMapSize>, kKeyMapCount> keyMaps{};
    std::array<std::uint8_t, kKeyMapSize> defaultKeyMap{};
    std::vector<std::uint8_t> macros;
    std::array<std::array<std::uint8_t, kColourSlotSize>, kSlotCount> colours{};

    static ModelMemory Factory(const ModelOptions& options);

    // Takes a written-back information block, keeping the firmware's facts.
    void ApplyInfoWrite(const std::array<std::uint8_t, kInfoSize>& block, const ModelOptions& options);
    // The four colour banks of the active slot.
    std::span<std::uint8_t> ActiveColours();
    // The bytes of an area; empty when it does not exist.
    std::span<std::uint8_t> AreaBytes(const Area& area);
    std::span<const std::uint8_t> AreaBytes(const Area& area) const;

    std::vector<std::uint8_t> Serialize() const;
    // Returns nullopt with a reason for an image that is damaged or of another
    // layout. A macro area of another size is cut or zero-extended to the
    // capacity of the options.
    static std::optional<ModelMemory> Deserialize(std::span<const std::uint8_t> image,
                                                  const ModelOptions& options, std::string& error);
};

} // namespace tarvelon::vkbd
