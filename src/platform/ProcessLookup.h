// The process snapshot: a walk of /proc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tarvelon::platform {

// The pid of the first process of this user, in ascending pid order, whose executable file name equals
// imageName ignoring ASCII case; 0 when none does or /proc cannot be read. The name comes from
// /proc/<pid>/exe, else the first word of its command line, else its comm. The calling process
// is part of the walk and can be the one found.
uint32_t FindProcessByImageName(std::string_view imageName);

// Same walk over another /proc-like folder (tests).
uint32_t FindProcessByImageName(std::string_view imageName, const std::filesystem::path& procRoot);

} // namespace tarvelon::platform
