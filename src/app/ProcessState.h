// The process-wide state of one run, owned by the application object and
// handed to those who need it.
#pragma once

#include "app/InstallPaths.h"
#include "profiles/ProfileStore.h"

#include <memory>
#include <mutex>
#include <optional>

namespace tarvelon::platform {
class RegistryStore;
class AppProfile;
class NamedMutex;
} // namespace tarvelon::platform

namespace tarvelon::app {

// Registry key name of the application's own profile section.
inline constexpr const char* kRegistryKeyName = "Tarvelon_Morvane";
// The application title; it also names the profile subkey.
inline constexpr const char* kApplicationTitle = "Tarvelon";
// The settings key that holds the language choice.
inline constexpr const char* kSettingsKey = "Software\\Nivora-X1";
// Held by the first instance for its whole life.
inline constexpr const char* kInstanceMutexName = "Nivora-X1_QM4127";

struct ProcessState
{
    ProcessState();
    ~ProcessState();
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    InstallPaths paths;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<platform::AppProfile> appProfile;
    bool settingsKeyOpen = false;

    // Guards the working key assignments and macros the dialogs edit.
    std::optional<std::recursive_mutex> workingDataLock;
    // Guards the applied copy, the one written to the keyboard. Taken after workingDataLock.
    std::optional<std::recursive_mutex> appliedDataLock;

    // The key assignments and macros being edited, and the copy last uploaded.
    profiles::ProfileStore profileStore;
    profiles::ProfileStore appliedStore;

    std::unique_ptr<platform::NamedMutex> instanceMutex;
    bool startHidden = false;
};

} // namespace tarvelon::app
