/*
 * Works out which programs' windows this session lets the program follow. Cheap environment checks
 * come first, and the compositor is asked only when they do not settle it.
 */
#include "platform/DesktopReach.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <wayland-client.h>

namespace tarvelon::platform {

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return value != nullptr && *value != '\0';
}

// Whether the compositor lists its toplevels to other programs, as wlroots compositors do.
bool OffersToplevelList()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return false;
    bool offered = false;
    const wl_registry_listener listener{
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    // Waits until the compositor has announced its globals; without this the listener would not
    // have run and offered would stay false.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

FollowReach SessionFollowReach()
{
    if (!Set("WAYLAND_DISPLAY"))
        return FollowReach::Everything;
    // KWin runs the program's script; its session names itself in the desktop variable.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // A substring search, because the variable can hold a list such as "ubuntu:KDE".
    if (desktop != nullptr && std::string_view(desktop).find("KDE") != std::string_view::npos)
        return FollowReach::Everything;
    if (OffersToplevelList())
        return FollowReach::Everything;
    // DISPLAY beside Wayland points to an X server such as Xwayland, so X11 programs remain within
    // reach.
    return Set("DISPLAY") ? FollowReach::X11ProgramsOnly : FollowReach::Nothing;
}

} // namespace tarvelon::platform
