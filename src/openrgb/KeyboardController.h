// The keyboard as an OpenRGB controller: one matrix zone of every key that
// has a per-key colour position, laid out as the keys sit and named as
// OpenRGB names keys; the modes "Direct" (the client's per-key colours) and
// then every lighting effect the keyboard lists, with the controls the
// lighting panel gives each; and a client's mode change turned into the
// lighting change the panel would make.
#pragma once

#include "lighting/LightingRecord.h"
#include "lighting/LightingSettings.h"
#include "openrgb/Controller.h"
#include "openrgb/Protocol.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::openrgb {

inline constexpr uint32_t kKeyboardRows = 6;
inline constexpr uint32_t kKeyboardColumns = 22;
// The mode value of "Direct"; every other mode's value is its code in the keyboard's list.
inline constexpr int32_t kDirectValue = 0;

struct KeyLed
{
    int button; // the grid button of the key, for its colour position
    std::string_view name;
    uint8_t row;
    uint8_t column;
};

// Every LED in LED order (the order of the controller's colours).
std::span<const KeyLed> KeyboardLeds();
// The keyboard's colour position of an LED (below lighting::kColourPositions).
int LedColourPosition(std::size_t led);

// What the program knows of the keyboard when a client asks for it.
struct KeyboardState
{
    lighting::ModeList modes{};    // the keyboard's mode list
    lighting::Record record{};     // the selected slot's lighting record
    bool direct = false;           // a client's colours are on the keys
    std::vector<uint32_t> colours; // one per LED (0x00BBGGRR); missing ones are black
    std::string firmware;
    std::string serial;
    std::string location;
};

Controller DescribeKeyboard(const KeyboardState& state);

// The lighting change a mode update of an effect asks for, as the panel would
// write it; nullopt for "Direct", which the program shows through the user
// light mode instead. `mode` is the controller's mode the update names.
std::optional<lighting::LightingChange> KeyboardModeChange(const Mode& mode, const ModeUpdate& update);

} // namespace tarvelon::openrgb
