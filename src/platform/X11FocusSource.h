// The desktop's focus source: on KDE Plasma's Wayland session a KWin script
// (KWinFocusSource.h); on a wlroots compositor its toplevel list
// (WaylandToplevelSource.h); on X11 (and for the program running on XWayland)
// the root window's _NET_ACTIVE_WINDOW property, followed through the X
// connection's socket with no polling. Elsewhere there is none.
#pragma once

#include "platform/FocusSource.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarvelon::platform {

struct FocusSourceResult
{
    std::unique_ptr<FocusSource> source; // null when the desktop cannot tell
    std::string unavailable;             // why, when source is null
};

// platformName: the Qt platform plugin in use (QGuiApplication::platformName()).
// Must be called on the thread that runs the event loop (the UI thread).
FocusSourceResult MakeDesktopFocusSource(std::string_view platformName);

} // namespace tarvelon::platform
