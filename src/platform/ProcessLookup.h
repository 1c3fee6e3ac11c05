// The process snapshot: a walk of /proc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tarvelon::platform {

// The pid of the longest-running process of this user (by start time, then by pid) whose executable
// file name equals imageName ignoring ASCII case; 0 when none does or /proc cannot be read. The name
// comes from /proc/<pid>/exe, else the first word of its command line, else its comm. The calling
// process is part of the walk and is found when no older one of that name runs.
uint32_t FindProcessByImageName(std::string_view imageName);

// Same walk over another /proc-like folder (tests).
uint32_t FindProcessByImageName(std::string_view imageName, const std::filesystem::path& procRoot);

} // namespace tarvelon::platform
