// The process-wide state of one run, owned by the application object and
// handed to those who need it. What the program knows about the keyboard (the
// stores and their locks among it) is the keyboard session's.
#pragma once

#include "app/InstallPaths.h"

#include <memory>

namespace tarvelon::platform {
class RegistryStore;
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
    // Held by the first instance from its start until its shutdown.
    std::unique_ptr<platform::NamedMutex> instanceMutex;
};

} // namespace tarvelon::app
