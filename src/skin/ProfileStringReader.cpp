#include "skin/ProfileStringReader.h"

#include "platform/IniFile.h"

namespace tarvelon::skin {

ProfileStringReader DefaultProfileStringReader()
{
    return [](const std::string& file, std::string_view section, std::string_view key,
              std::string_view fallback, int capacity) {
        return platform::ReadProfileString(file, section, key, fallback,
                                           capacity < 0 ? 0 : static_cast<size_t>(capacity));
    };
}

} // namespace tarvelon::skin
