// Which hidraw nodes count as keyboards, from device lists as hidapi 0.13.1
// reports them (one entry per top-level collection of a node).
#include "HidrawSelect.h"

#include <gtest/gtest.h>

namespace tarvelon::usbbridge {
namespace {

// Checks two functions against tables: SelectPaths, which turns a device list and a selector into
// node paths, and RouteReport, which names the interface that a report from a node belongs to. The
// TEST_P bodies hold one comparison each, so a new situation is a new row in the table below them.
// The selector rows draw on the literal record list kOneKeyboard, extending or replacing it where
// a row needs other devices.
constexpr std::uint16_t kVid = USBBRIDGE_VENDOR_ID;
constexpr std::uint16_t kPid = USBBRIDGE_PRODUCT_ID;

// Fixes the selector kind and the ids, so the rows differ just in page and usage. A row that needs
// another kind has to build its own DeviceSelector, as WrongSelectorKind does.
DeviceSelector Selector(std::uint16_t page, std::uint16_t usage)
{
    return {USBBRIDGE_SELECTOR_KIND, kVid, kPid, page, usage, 0};
}

const DeviceSelector kVendor = Selector(USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE);
const DeviceSelector kConsumer = Selector(USBBRIDGE_CONSUMER_USAGE_PAGE, USBBRIDGE_CONSUMER_USAGE);
const DeviceSelector kLeds = Selector(USBBRIDGE_LEDS_USAGE_PAGE, USBBRIDGE_LEDS_USAGE);

// One keyboard as 0.13.1 lists it: the boot keyboard node, a node with the
// consumer and system-control collections, and the vendor node whose
// descriptor also carries the LED collection.
const std::vector<HidRecord> kOneKeyboard = {
    {"/dev/hidraw3", kVid, kPid, 0x0001, 0x0006, 0},
    {"/dev/hidraw4", kVid, kPid, 0x000C, 0x0001, 1},
    {"/dev/hidraw4", kVid, kPid, 0x0001, 0x0080, 1},
    {"/dev/hidraw5", kVid, kPid, 0xFF1C, 0x0092, 2},
    {"/dev/hidraw5", kVid, kPid, 0x0008, 0x0089, 2},
    {"/dev/hidraw5", kVid, kPid, 0xFF1C, 0x0092, 2}, // listed again for a second report of the pair
};

// Takes the first list by value, so kOneKeyboard is copied rather than changed for the other rows.
// Its records stay in front of those of b.
std::vector<HidRecord> Concat(std::vector<HidRecord> a, const std::vector<HidRecord>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SelectCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold just letters,
    // digits and underscores.
    const char* name;
    std::vector<HidRecord> records;
    DeviceSelector selector;
    std::vector<std::string> paths;
};

class HidrawSelect : public ::testing::TestWithParam<SelectCase>
{};

TEST_P(HidrawSelect, FindsTheDistinctMatchingNodes)
{
    // Vector equality covers order and count: a path returned twice or out of list order fails.
    EXPECT_EQ(SelectPaths(GetParam().records, GetParam().selector), GetParam().paths);
}

// In OtherProduct the first record differs in the product id and the second in the vendor id, so
// checking just one of the two would return a path. In TwoKeyboardsInEnumerationOrder hidraw8 is a
// consumer node and must stay out.
INSTANTIATE_TEST_SUITE_P(
    Cases, HidrawSelect,
    ::testing::Values(
        SelectCase{"NoDevices", {}, kVendor, {}},
        SelectCase{"VendorNodeListedTwiceCountsOnce", kOneKeyboard, kVendor, {"/dev/hidraw5"}},
        SelectCase{"ConsumerSharesANodeWithSystemControl", kOneKeyboard, kConsumer, {"/dev/hidraw4"}},
        SelectCase{"LedsLiveOnTheVendorNode", kOneKeyboard, kLeds, {"/dev/hidraw5"}},
        SelectCase{"OtherUsageOnTheKeyboard", kOneKeyboard, Selector(0x0001, 0x0002), {}},
        SelectCase{"OtherProduct",
                   {{"/dev/hidraw1", kVid, 0x652F, 0xFF1C, 0x0092, 2},
                    {"/dev/hidraw2", 0x046D, kPid, 0xFF1C, 0x0092, 2}},
                   kVendor,
                   {}},
        SelectCase{"TwoKeyboardsInEnumerationOrder",
                   Concat(kOneKeyboard, {{"/dev/hidraw9", kVid, kPid, 0xFF1C, 0x0092, 2},
                                         {"/dev/hidraw8", kVid, kPid, 0x000C, 0x0001, 1}}),
                   kVendor,
                   {"/dev/hidraw5", "/dev/hidraw9"}},
        SelectCase{"EmptyPathIsIgnored", {{"", kVid, kPid, 0xFF1C, 0x0092, 2}}, kVendor, {}},
        SelectCase{
            "WrongSelectorKind", kOneKeyboard, DeviceSelector{0x0E, kVid, kPid, 0xFF1C, 0x0092, 0}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace tarvelon::usbbridge

namespace tarvelon::usbbridge {
namespace {

struct RouteCase
{
    const char* name;
    std::vector<Interface> sharers;
    std::vector<std::uint8_t> report;
    Interface expected;
};

class HidrawRoute : public ::testing::TestWithParam<RouteCase>
{};

TEST_P(HidrawRoute, ReportsReachTheirInterface)
{
    EXPECT_EQ(RouteReport(GetParam().sharers, GetParam().report), GetParam().expected);
}

using I = Interface;
// The first byte decides on a shared node: with Vendor and Consumer, 4 goes to Vendor and 3 to
// Consumer. Consumer alone gets even a 4. An empty report has no first byte and gives None.
INSTANTIATE_TEST_SUITE_P(
    Cases, HidrawRoute,
    ::testing::Values(RouteCase{"VendorReply", {I::Vendor}, {4, 0x2F, 0, 3}, I::Vendor},
                      RouteCase{"VendorNodeIgnoresOtherIds", {I::Vendor}, {3, 0xFF, 0x02}, I::None},
                      RouteCase{"ConsumerAloneTakesAll", {I::Consumer}, {4, 0x01, 0x04}, I::Consumer},
                      RouteCase{"SharedNodeReply", {I::Vendor, I::Consumer}, {4, 0, 0, 3}, I::Vendor},
                      RouteCase{"SharedNodeEvent", {I::Vendor, I::Consumer}, {3, 0x11, 0x18}, I::Consumer},
                      RouteCase{"SharedWithLedsOnly", {I::Vendor, I::Leds}, {3, 0x11, 0x18}, I::None},
                      RouteCase{"EmptyReport", {I::Consumer}, {}, I::None},
                      RouteCase{"NoSharers", {}, {4, 0}, I::None}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace tarvelon::usbbridge
