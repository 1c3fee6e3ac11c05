/*
 * Picks the device nodes a selector names and, where several interfaces share a node, decides
 * which of them a report is for. Both functions work from their arguments alone, keep no state and
 * can be called in either order.
 */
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
        // A node listed twice with the same usage pair would otherwise count as two keyboards.
        if (std::find(paths.begin(), paths.end(), r.path) == paths.end())
            paths.push_back(r.path);
    }
    return paths;
}

Interface RouteReport(std::span<const Interface> sharers, std::span<const std::uint8_t> report)
{
    if (report.empty() || sharers.empty())
        return Interface::None;
    // Vendor-interface reports always start with their report id.
    if (sharers.size() == 1 && sharers.front() != Interface::Vendor)
        return sharers.front();
    const auto has = [&](Interface i) {
        return std::find(sharers.begin(), sharers.end(), i) != sharers.end();
    };
    if (report[0] == kVendorReportId)
        return has(Interface::Vendor) ? Interface::Vendor : Interface::None;
    // With sharers Vendor and Leds, a report with id 1 fits neither and gives None.
    return has(Interface::Consumer) ? Interface::Consumer : Interface::None;
}

} // namespace tarvelon::usbbridge
