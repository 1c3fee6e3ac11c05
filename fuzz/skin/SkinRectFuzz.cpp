// ParseSkinRect and SkinIni on arbitrary values: skin INI files can be edited by anyone.
#include "skin/SkinIni.h"
#include "skin/SkinRect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tarvelon::skin::SkinRect rect = tarvelon::skin::ParseSkinRect(text);
    // A value without a comma can only set the left edge.
    if (text.find(',') == std::string_view::npos && (rect.top != 1 || rect.width != 1 || rect.height != 1)) {
        std::abort();
    }
    const tarvelon::skin::SkinIni ini(
        "/skins/Main.ini",
        [&](const std::string&, std::string_view, std::string_view, std::string_view, int capacity) {
            return std::string(text.substr(0, capacity > 0 ? static_cast<size_t>(capacity - 1) : 0));
        });
    const auto background = ini.BackgroundPath();
    const auto mask = ini.MaskPath();
    if (background.has_value() != !text.empty() || mask != background) {
        std::abort();
    }
    if (background && background->find('\\') != std::string::npos) {
        std::abort();
    }
    (void)ini.Rect(tarvelon::skin::kButtonSection, "CONTROL_OK");
    return 0;
}
