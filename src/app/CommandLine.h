// The two switches of the command line.
#pragma once

#include <string_view>

namespace tarvelon::app {

enum class Switch { None, Kill, Start };

// "/Kill" or "/Start", compared whole and without regard to letter case;
// anything else (a suffix, a leading character) is no switch.
Switch ParseSwitch(std::string_view argument);

} // namespace tarvelon::app
