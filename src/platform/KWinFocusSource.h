// The window in front on KDE Plasma's Wayland session: KWin tells no other
// program which window is active, but it runs scripts. A small script loaded
// through KWin's scripting interface on the session bus reports each window
// activation back to this program over D-Bus, as it happens.
#pragma once

#include "platform/FocusSource.h"

#include <memory>

namespace tarvelon::platform {

// Null when KWin is not on the session bus or does not take the script. Call on the UI thread.
std::unique_ptr<FocusSource> MakeKWinFocusSource();

} // namespace tarvelon::platform
