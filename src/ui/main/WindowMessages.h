// Numbers and tags of the main window's messages. A tag is four letters read
// as a big-endian word; a handler ignores a message whose tag is not its own.
#pragma once

#include "session/OutsideChanges.h"
#include "uikit/WindowMessage.h"

#include <cstdint>

namespace tarvelon::ui {

inline constexpr uint32_t MAIN_WINDOW_MARKER = 0x4D41494E; // "MAIN"

inline constexpr uint32_t UM_OPEN = 0x5350;
inline constexpr uint32_t UM_KILL = 0x4D4B;
inline constexpr uint32_t UM_INIT = 0x4D4E;
inline constexpr uint32_t UM_PROFILE = 0x5452;
inline constexpr uint32_t UM_BANK = 0x5045;
inline constexpr uint32_t UM_LANGUAGE = 0x5041;
using uikit::UM_SLIDER; // the controls send it, so it is theirs
inline constexpr uint32_t UM_DETACHED = 0x4753;
inline constexpr uint32_t UM_TRAY = 0x06BD;
// Another program changed the keyboard; its own tag "CHNG".
using session::TAG_CHNG;
using session::UM_KEYBOARD_CHANGED;

inline constexpr uint32_t TAG_OPEN = 0x4F50454E; // "OPEN"
inline constexpr uint32_t TAG_KILL = 0x4C4C494B; // "KILL"
inline constexpr uint32_t TAG_INIT = 0x494E4954; // "INIT"
inline constexpr uint32_t TAG_PROF = 0x50524F46; // "PROF"
inline constexpr uint32_t TAG_LANG = 0x4C414E47; // "LANG"
inline constexpr uint32_t TAG_DEL = 0x004C4544;  // "DEL"

} // namespace tarvelon::ui
