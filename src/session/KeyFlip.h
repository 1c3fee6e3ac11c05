// The key-group flip of the grid: while it is set, the six keys above the
// function row (1016-1021) stand in for F1-F4 (1010-1013). The setting lives
// in the application settings; the keyboard is not told.
#pragma once

#include <array>

namespace tarvelon::platform {
class AppProfile;
}

namespace tarvelon::session {

inline constexpr std::array<int, 4> kFlipAwayButtons{1010, 1011, 1012, 1013};

// "Flip" in "PROFILES", read as a decimal number with default "0": set when not 0.
bool ReadFlip(const platform::AppProfile& settings);
// Writes "1" when the value read was 0, else "0". Returns the new state.
bool ToggleFlip(platform::AppProfile& settings);

} // namespace tarvelon::session
