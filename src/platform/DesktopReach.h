// Which applications automatic switching can follow in this login session, as
// the program started now would find it. For tools that do not follow the
// focus themselves and must still say what the program can do.
#pragma once

namespace tarvelon::platform {

enum class FollowReach {
    Everything,      // X11, KDE Plasma, a wlroots compositor, or no desktop to judge (a remote shell)
    X11ProgramsOnly, // a Wayland desktop that tells of no native window, with XWayland
    Nothing,         // a Wayland desktop that tells of no native window, without XWayland
};

FollowReach SessionFollowReach();

} // namespace tarvelon::platform
