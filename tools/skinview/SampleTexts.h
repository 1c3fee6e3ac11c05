// What the program would write into the skinned dialogs, in English, so that
// screenshots show the dialogs as a user sees them.
#pragma once

#include <string_view>

namespace tarvelon::skinview {

// Caption or sample text of the control under `key`, or empty when it has none.
std::string_view SampleText(std::string_view iniName, std::string_view key);

} // namespace tarvelon::skinview
