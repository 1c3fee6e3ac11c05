// The uhid keyboard's report descriptors must describe what the program
// selects and sends: the top-level usage pairs the hidraw backend picks nodes
// by, and reports of the ids and sizes that travel on each interface. A
// mismatch only shows in the kernel (enumeration finds nothing, or a write is
// refused), so it is checked here against the program's own constants.
#include "UhidFront.h"
#include "device/usbbridge/HidrawSelect.h"
#include "device/usbbridge/UsbBridge.h"
#include "vkbd/FirmwareModel.h"

#include <map>

#include <gtest/gtest.h>

namespace tarvelon::vkbd {
namespace {

// What a short-item walk of a descriptor finds.
struct Summary
{
    unsigned usagePage = 0; // of the first application collection
    unsigned usage = 0;
    std::map<unsigned, unsigned> inputBits; // report id -> bits after the id
    std::map<unsigned, unsigned> outputBits;
    bool balanced = true; // every collection ended
};

Summary Walk(std::span<const std::uint8_t> d)
{
    Summary s;
    unsigned page = 0, lastUsage = 0, reportId = 0, size = 0, count = 0;
    int depth = 0;
    bool topSeen = false;
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        const std::size_t n = (prefix & 3) == 3 ? 4 : (prefix & 3);
        unsigned value = 0;
        for (std::size_t k = 0; k < n && i + 1 + k < d.size(); ++k)
            value |= static_cast<unsigned>(d[i + 1 + k]) << (8 * k);
        switch (prefix & 0xFC) {
        case 0x04:
            page = value;
            break; // usage page
        case 0x08:
            lastUsage = value;
            break; // usage
        case 0x84:
            reportId = value;
            break;
        case 0x74:
            size = value;
            break;
        case 0x94:
            count = value;
            break;
        case 0xA0: // collection
            if (depth++ == 0 && !topSeen) {
                s.usagePage = page;
                s.usage = lastUsage;
                topSeen = true;
            }
            break;
        case 0xC0:
            s.balanced = s.balanced && depth-- > 0;
            break;
        case 0x80:
            s.inputBits[reportId] += size * count;
            break;
        case 0x90:
            s.outputBits[reportId] += size * count;
            break;
        default:
            break;
        }
        i += 1 + n;
    }
    s.balanced = s.balanced && depth == 0;
    return s;
}

struct Case
{
    const char* name;
    UhidFront::Device device;
    unsigned usagePage, usage, reportId;
    unsigned inputBytes, outputBytes; // after the report id
};

const Case kCases[] = {
    // 64 bytes on the wire with the id: a request and its reply.
    {"vendor", UhidFront::Device::Vendor, USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE,
     usbbridge::kVendorReportId, kReportSize - 1, kReportSize - 1},
    // The 16-bit event code after the id.
    {"consumer", UhidFront::Device::Consumer, USBBRIDGE_CONSUMER_USAGE_PAGE, USBBRIDGE_CONSUMER_USAGE,
     kConsumerReportId, 2, 0},
    // The two-byte status write: id 5, then the bank.
    {"leds", UhidFront::Device::Leds, USBBRIDGE_LEDS_USAGE_PAGE, USBBRIDGE_LEDS_USAGE, 0x05, 0, 1},
};

TEST(UhidDescriptor, EachInterfaceCarriesTheUsagesAndReportsTheProgramUses)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Summary s = Walk(UhidFront::Descriptor(c.device));
        EXPECT_TRUE(s.balanced);
        EXPECT_EQ(s.usagePage, c.usagePage);
        EXPECT_EQ(s.usage, c.usage);
        std::map<unsigned, unsigned> input, output;
        if (c.inputBytes)
            input[c.reportId] = c.inputBytes * 8;
        if (c.outputBytes)
            output[c.reportId] = c.outputBytes * 8;
        EXPECT_EQ(s.inputBits, input);
        EXPECT_EQ(s.outputBits, output);
    }
}

} // namespace
} // namespace tarvelon::vkbd
