// The window in front on wlroots compositors (sway, Hyprland, labwc, Wayfire,
// river): the foreign-toplevel list the compositor offers to task bars, on a
// Wayland connection of its own, followed through its socket with no polling.
// A toplevel's app id stands for the window class; the protocol names no
// process, so rules by executable name do not match native Wayland windows.
#pragma once

#include "platform/FocusSource.h"

#include <memory>
#include <string>

namespace tarvelon::platform {

// Null when there is no Wayland display or the compositor offers no toplevel list.
// ownAppId: the app id of this program's windows. Call on the UI thread.
std::unique_ptr<FocusSource> MakeWlrootsFocusSource(const std::string& ownAppId);

} // namespace tarvelon::platform
