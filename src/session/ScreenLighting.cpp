/*
 * Maps the lock lighting setting to and from its stored word, and unpacks it from a request
 * number.
 */
#include "session/ScreenLighting.h"

#include "platform/RegistryStore.h"

namespace tarvelon::session {

lighting::LockLighting ReadLockLighting(const platform::RegistryStore& store)
{
    const std::optional<std::string> word = store.ReadString(kScreenLockKey, kLockLightingValue);
    if (!word)
        return lighting::LockLighting::Dim;
    return lighting::ParseLockLighting(*word).value_or(lighting::LockLighting::Dim);
}

bool WriteLockLighting(platform::RegistryStore& store, lighting::LockLighting setting)
{
    return store.WriteString(kScreenLockKey, kLockLightingValue, lighting::LockLightingName(setting));
}

std::optional<lighting::LockLighting> SettingOfRequest(int64_t request)
{
    // Suspend (1) gives -15 and is refused; 0x10 gives 0 and is accepted. The upper bound relies
    // on Leave being the highest enumerator.
    const int64_t value = request - kLightsSetting;
    if (value < 0 || value > static_cast<int64_t>(lighting::LockLighting::Leave))
        return std::nullopt;
    return static_cast<lighting::LockLighting>(value);
}

} // namespace tarvelon::session
