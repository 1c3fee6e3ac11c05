#include "platform/RegistryFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The registry file may be edited by hand: parsing must survive anything, and what the store
// writes back must read back to the same values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    namespace registry = tarvelon::platform::registry;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string once = registry::Format(registry::Parse(bytes));
    if (registry::Format(registry::Parse(once)) != once) {
        std::abort();
    }
    return 0;
}
