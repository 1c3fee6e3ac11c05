#include "skin/ProfileStringReader.h"

#include "platform/IniFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvelon::skin {

ProfileStringReader DefaultProfileStringReader()
{
    // A dialog reads well over a hundred values from its skin INI while it is built;
    // each file is parsed at its first read and answered from memory afterwards.
    struct Files
    {
        std::mutex mutex;
        std::map<std::string, std::optional<platform::IniDocument>, std::less<>> documents;
    };
    auto files = std::make_shared<Files>();
    return [files](const std::string& file, std::string_view section, std::string_view key,
                   std::string_view fallback, int capacity) {
        const std::lock_guard lock(files->mutex);
        auto found = files->documents.find(file);
        if (found == files->documents.end()) {
            found = files->documents.emplace(file, platform::IniDocument::Load(file)).first;
        }
        const std::optional<platform::IniDocument>& document = found->second;
        return platform::ProfileStringFrom(document ? &*document : nullptr, section, key, fallback,
                                           capacity < 0 ? 0 : static_cast<size_t>(capacity));
    };
}

} // namespace tarvelon::skin
