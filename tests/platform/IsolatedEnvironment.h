// Every platform test runs in its own temporary HOME and XDG folders, set before main runs.
#pragma once

#include <filesystem>

namespace tarvelon::platform::test {

// The temporary root that holds this test process's HOME and XDG folders.
const std::filesystem::path& IsolatedRoot();

// A fresh, empty folder under the isolated root.
std::filesystem::path FreshFolder(const char* name);

} // namespace tarvelon::platform::test
