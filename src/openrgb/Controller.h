// A device as the OpenRGB SDK describes it (name and strings, modes, zones,
// LEDs, colours) and its controller-data block, laid out for protocol
// versions 0 to 5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelon::openrgb {

// Mode flags.
inline constexpr uint32_t kHasSpeed = 1u << 0;
inline constexpr uint32_t kHasDirectionLR = 1u << 1;
inline constexpr uint32_t kHasDirectionUD = 1u << 2;
inline constexpr uint32_t kHasDirectionHV = 1u << 3;
inline constexpr uint32_t kHasBrightness = 1u << 4;
inline constexpr uint32_t kHasPerLedColour = 1u << 5;
inline constexpr uint32_t kHasModeSpecificColour = 1u << 6;
inline constexpr uint32_t kHasRandomColour = 1u << 7;
inline constexpr uint32_t kManualSave = 1u << 8;
inline constexpr uint32_t kAutomaticSave = 1u << 9;

enum ColourMode : uint32_t {
    kColourModeNone = 0,
    kColourModePerLed = 1,
    kColourModeSpecific = 2,
    kColourModeRandom = 3,
};

enum Direction : uint32_t {
    kDirectionLeft = 0,
    kDirectionRight = 1,
    kDirectionUp = 2,
    kDirectionDown = 3,
    kDirectionHorizontal = 4,
    kDirectionVertical = 5,
};

inline constexpr int32_t kDeviceTypeKeyboard = 5;
inline constexpr int32_t kZoneTypeMatrix = 2;
inline constexpr uint32_t kControllerLocal = 1u << 0;
inline constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;

struct Mode
{
    std::string name;
    int32_t value = 0;
    uint32_t flags = 0;
    // Speed and brightness ranges may run downwards (min the slow end above max).
    uint32_t speedMin = 0;
    uint32_t speedMax = 0;
    uint32_t brightnessMin = 0;
    uint32_t brightnessMax = 0;
    uint32_t coloursMin = 0;
    uint32_t coloursMax = 0;
    uint32_t speed = 0;
    uint32_t brightness = 0;
    uint32_t direction = 0;
    uint32_t colourMode = kColourModeNone;
    std::vector<uint32_t> colours;
};

// The one zone a keyboard has: a matrix of its LEDs as they sit.
struct Zone
{
    std::string name;
    uint32_t height = 0;
    uint32_t width = 0;
    std::vector<uint32_t> matrix; // row-major, a zone-relative LED index or kEmptyCell
};

struct Led
{
    std::string name;
    uint32_t value = 0;
};

struct Controller
{
    int32_t type = kDeviceTypeKeyboard;
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;
    std::string serial;
    std::string location;
    std::vector<Mode> modes;
    int32_t activeMode = 0;
    Zone zone; // every LED, in LED order
    std::vector<Led> leds;
    std::vector<uint32_t> colours; // one per LED, 0x00BBGGRR
    uint32_t flags = kControllerLocal;
};

// The reply body of a controller-data request: data_size (counting itself),
// then the block as `version` lays it out (vendor from 1, mode brightness from
// 3, zone segments from 4, zone flags, alternate LED names and controller
// flags from 5). A version above kProtocolVersion is laid out as that.
std::vector<uint8_t> ControllerData(const Controller& controller, uint32_t version);

} // namespace tarvelon::openrgb
