// Every test program that links tests/support/IsolatedHome.cpp runs in its own
// temporary HOME and XDG folders, set before main() and before anything can
// read them, so no test can reach the user's own files.
#pragma once

#include <filesystem>

namespace tarvelon::testing {

// The temporary root of this test process: HOME is home/ in it, then config/,
// data/, runtime/ and cache/ for the XDG folders. Removed when the process
// ends (forked children that end with _exit leave it alone).
const std::filesystem::path& IsolatedRoot();

// A fresh, empty folder under the isolated root.
std::filesystem::path FreshFolder(const char* name);

} // namespace tarvelon::testing
