/*
 * Builds the backend whose name matches exactly and hands it the registry; any other name, the
 * empty one included, gives null.
 */
#include "Backend.h"
#include "HidrawBackend.h"
#include "VirtualBackend.h"
#include "VkbdWire.h"

namespace tarvelon::usbbridge {

std::unique_ptr<Backend> MakeBackend(const std::string& name, Registry& registry)
{
    if (name == "hidraw")
        return std::make_unique<HidrawBackend>(registry);
    if (name == "virtual")
        return std::make_unique<VirtualBackend>(registry, wire::DefaultSocketPath());
    return nullptr;
}

} // namespace tarvelon::usbbridge
