// The lighting effects the program knows how to drive: for each mode code of
// the keyboard's list, the record bytes a choice writes and the controls the
// panel shows with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tarvelon::lighting {

// The controls a mode shows beside the mode list and the brightness slider.
enum class ModeGroup : uint8_t {
    None,
    ColourList,   // mode 3: colour list A with its label
    LightColours, // mode 5: the six light-colour lists with their labels
    EffectColour, // mode 10: kColourButton10 and kColourful10
    FreeColour,   // mode 16: kColourButton16 and kColourful16
    ColourChoice, // mode 17: the four colour pictures
    Direction,    // mode 18: the two direction pictures
};

inline constexpr int kNotWritten = -1;

struct ModeSpec
{
    uint8_t code = 0;  // the entry of the keyboard's mode list
    uint8_t byte0 = 0; // written to the record's mode byte
    int byte3 = 0;     // written to the direction byte, or kNotWritten
    bool speedSlider = false;
    ModeGroup group = ModeGroup::None;
};

using G = ModeGroup;
inline constexpr std::array<ModeSpec, 18> kModes{{
    {.code = 1, .byte0 = 1, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 2, .byte0 = 2, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 3, .byte0 = 3, .byte3 = 0, .speedSlider = false, .group = G::ColourList},
    {.code = 4, .byte0 = 4, .byte3 = 255, .speedSlider = true, .group = G::None},
    {.code = 5, .byte0 = 5, .byte3 = 0, .speedSlider = false, .group = G::LightColours},
    // 6 and 7 are list entries of their own, stored as 2 and 4 with the other direction.
    {.code = 6, .byte0 = 2, .byte3 = 255, .speedSlider = true, .group = G::None},
    {.code = 7, .byte0 = 4, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 9, .byte0 = 9, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 10, .byte0 = 10, .byte3 = kNotWritten, .speedSlider = true, .group = G::EffectColour},
    {.code = 11, .byte0 = 11, .byte3 = kNotWritten, .speedSlider = true, .group = G::None},
    {.code = 12, .byte0 = 12, .byte3 = kNotWritten, .speedSlider = true, .group = G::None},
    {.code = 13, .byte0 = 13, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 14, .byte0 = 14, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 15, .byte0 = 15, .byte3 = 0, .speedSlider = true, .group = G::None},
    {.code = 16, .byte0 = 16, .byte3 = kNotWritten, .speedSlider = false, .group = G::FreeColour},
    {.code = 17, .byte0 = 17, .byte3 = kNotWritten, .speedSlider = false, .group = G::ColourChoice},
    {.code = 18, .byte0 = 18, .byte3 = kNotWritten, .speedSlider = false, .group = G::Direction},
    {.code = 32, .byte0 = 32, .byte3 = 0, .speedSlider = true, .group = G::None},
}};

// The row of a code, nullopt for a code the program does not know.
constexpr std::optional<ModeSpec> FindMode(int code)
{
    for (const ModeSpec& mode : kModes) {
        if (mode.code == code)
            return mode;
    }
    return std::nullopt;
}

inline constexpr uint8_t kUserLightModeCode = 5;

} // namespace tarvelon::lighting
