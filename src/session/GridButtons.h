// The on-screen keyboard of the main window: which button shows which key.
#pragma once

#include "ids/MainWindowIds.h"

#include <array>

namespace tarvelon::session {

using ids::GridButton;
using ids::kGridButtons;

using ids::kFlipOnlyButtons;
using ids::kGKeyButtons;

} // namespace tarvelon::session
