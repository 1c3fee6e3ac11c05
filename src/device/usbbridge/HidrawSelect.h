// Which hidraw interfaces a selector names, from hidapi's enumeration.
//
// Kept free of hidapi so that it can be checked against recorded device lists.
#pragma once

#include "Registry.h"
#include "UsbBridge.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::usbbridge {

// One entry of hid_enumerate: hidapi 0.13.1 lists a hidraw node once per
// top-level collection (usage pair) of its report descriptor.
struct HidRecord
{
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    int interfaceNumber = -1;
};

// The distinct paths whose vendor, product, usage page and usage match the
// selector, in enumeration order. Their number is the count of keyboards
// exposing that interface.
std::vector<std::string> SelectPaths(std::span<const HidRecord> records, const DeviceSelector& selector);

// The vendor interface's reports carry this report id.
inline constexpr std::uint8_t kVendorReportId = 4;

// One hidraw node can carry several of the keyboard's interfaces (top-level
// collections). `sharers` are the interfaces with standing channels read
// through the node that delivered `report`, in the order Vendor, Consumer,
// Leds. Returns the interface the report belongs to: a sharer other than the
// vendor interface when it is the only one, else by report id (4 the vendor
// interface, any other the consumer interface), or Interface::None when no
// sharer fits.
Interface RouteReport(std::span<const Interface> sharers, std::span<const std::uint8_t> report);

} // namespace tarvelon::usbbridge
