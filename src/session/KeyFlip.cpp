#include "session/KeyFlip.h"

#include "platform/RegistryStore.h"

#include <charconv>
#include <string>

namespace tarvelon::session {

namespace {

constexpr const char* kSection = "PROFILES";
constexpr const char* kValue = "Flip";

int FlipValue(const platform::AppProfile& settings)
{
    const std::string text = settings.GetString(kSection, kValue, "0");
    int value = 0;
    // Leading digits count, as a decimal parse would take them; anything else is 0.
    const char* first = text.data();
    while (first != text.data() + text.size() && (*first == ' ' || *first == '\t'))
        ++first;
    std::from_chars(first, text.data() + text.size(), value);
    return value;
}

} // namespace

bool ReadFlip(const platform::AppProfile& settings)
{
    return FlipValue(settings) != 0;
}

bool ToggleFlip(platform::AppProfile& settings)
{
    const bool flipped = FlipValue(settings) == 0;
    settings.WriteString(kSection, kValue, flipped ? "1" : "0");
    return flipped;
}

} // namespace tarvelon::session
