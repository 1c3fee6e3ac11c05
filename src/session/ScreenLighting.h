// The keyboard's lighting under the screen lock, as the program runs it: the
// user's setting (dim, off or leave) in the registry store, so the program,
// its window and tarvelonctl share it, and what tarvelonctl asks of a running
// program ("lights suspend", "lights resume", a new setting).
#pragma once

#include "lighting/ScreenDim.h"

#include <cstdint>
#include <optional>

namespace tarvelon::platform {
class RegistryStore;
}

namespace tarvelon::session {

inline constexpr const char* kScreenLockKey = "Software\\Nivora-X1\\ScreenLock";
inline constexpr const char* kLockLightingValue = "Lighting";

// Dim when nothing, or a word the program does not know, is stored.
lighting::LockLighting ReadLockLighting(const platform::RegistryStore& store);
bool WriteLockLighting(platform::RegistryStore& store, lighting::LockLighting setting);

// The main window's message: wParam TAG_LITE, lParam one of LightsRequest.
inline constexpr uint32_t UM_LIGHTS = 0x4C54;
inline constexpr uint32_t TAG_LITE = 0x4C495445; // "LITE"

// For lockers that tell nobody (swaylock, i3lock): the same as a lock and an
// unlock the desktop reports. A new setting travels as kLightsSetting plus the
// setting; tarvelonctl has stored it already.
enum LightsRequest : int64_t {
    kLightsSuspend = 1,
    kLightsResume = 2,
    kLightsSetting = 0x10,
};
inline int64_t LightsSettingRequest(lighting::LockLighting setting)
{
    return kLightsSetting + static_cast<int64_t>(setting);
}
// The setting a request carries; nullopt for a request that carries none or one out of range.
std::optional<lighting::LockLighting> SettingOfRequest(int64_t request);

} // namespace tarvelon::session
