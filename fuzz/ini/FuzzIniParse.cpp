/*
 * Parses arbitrary bytes as an INI document, then walks the listed sections and their keys and
 * aborts when a lookup misses one; any other parser fault shows only as a crash.
 */
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto doc = tarvelon::platform::IniDocument::Parse(bytes);
    for (const std::string& section : doc.Sections()) {
        for (const std::string& key : doc.Keys(section)) {
            // Every listed key must be found again in its section.
            if (!doc.Find(section, key)) {
                std::abort();
            }
        }
    }
    return 0;
}
