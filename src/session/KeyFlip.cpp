/*
 * Keeps a yes/no setting as a number in the application settings, with both functions reading it
 * through one helper so they agree on its state.
 */
#include "session/KeyFlip.h"

#include "platform/Decimal.h"
#include "platform/RegistryStore.h"

#include <string>

namespace tarvelon::session {

namespace {

constexpr const char* kSection = "PROFILES";
constexpr const char* kValue = "Flip";

long long FlipValue(const platform::AppProfile& settings)
{
    return platform::ReadDecimal(settings.GetString(kSection, kValue, "0"));
}

} // namespace

bool ReadFlip(const platform::AppProfile& settings)
{
    return FlipValue(settings) != 0;
}

bool ToggleFlip(platform::AppProfile& settings)
{
    // Any nonzero value counts as set, so a stored 5 becomes "0".
    const bool flipped = FlipValue(settings) == 0;
    settings.WriteString(kSection, kValue, flipped ? "1" : "0");
    return flipped;
}

} // namespace tarvelon::session
