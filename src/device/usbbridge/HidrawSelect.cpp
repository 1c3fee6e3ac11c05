#include "HidrawSelect.h"

#include <algorithm>

namespace tarvelon::usbbridge {

std::vector<std::string> SelectPaths(std::span<const HidRecord> records, const DeviceSelector& selector)
{
    std::vector<std::string> paths;
    if (selector.kind != USBBRIDGE_SELECTOR_KIND)
        return paths;
    for (const HidRecord& r : records) {
        if (r.vendorId != selector.vendorId || r.productId != selector.productId ||
            r.usagePage != selector.usagePage || r.usage != selector.usage || r.path.empty())
            continue;
        if (std::find(paths.begin(), paths.end(), r.path) == paths.end())
            paths.push_back(r.path);
    }
    return paths;
}

} // namespace tarvelon::usbbridge
