// The key-group flip of the grid: while it is set, the six keys above the
// function row stand in for F1-F4. The setting lives
// in the application settings; the keyboard is not told.
#pragma once

#include "ids/MainWindowIds.h"

namespace tarvelon::platform {
class AppProfile;
}

namespace tarvelon::session {

using ids::kFlipAwayButtons;

// "Flip" in "PROFILES", read as a decimal number with default "0": set when not 0.
bool ReadFlip(const platform::AppProfile& settings);
// Writes "1" when the value read was 0, else "0". Returns the new state.
bool ToggleFlip(platform::AppProfile& settings);

} // namespace tarvelon::session
