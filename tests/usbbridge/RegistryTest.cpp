// Cancelling a registration: once DeleteRequestFromUnitId returns, its
// callback is neither running nor called again, except when the callback
// cancels from inside itself (which must not wait for itself).
#include "Registry.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace tarvelon::usbbridge {
namespace {

using namespace std::chrono_literals;

// Checks which callbacks Registry runs, and when, while other threads deliver notifications and
// cancel registrations. The callbacks receive nothing but the notification, so the first two tests
// hand them their state through the globals below and must set these before a delivery starts.
// SlowCallback holds a delivery open until the test releases it, and SelfCancellingCallback calls
// back into the registry from inside one.
constexpr DeviceSelector kVendor{USBBRIDGE_SELECTOR_KIND,     USBBRIDGE_VENDOR_ID,    USBBRIDGE_PRODUCT_ID,
                                 USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE, 0};

std::atomic<int> g_calls{0};
std::atomic<bool> g_insideCallback{false};
// Points at a promise on the test's stack, so it must be null again before that test returns.
std::promise<void>* g_entered = nullptr;
std::shared_future<void> g_release;
Registry* g_registry = nullptr;
std::uint32_t g_selfUnit = 0;

int SlowCallback(const BridgeNotification*)
{
    g_insideCallback = true;
    if (g_entered)
        g_entered->set_value();
    g_release.wait();
    // Counted before the flag is cleared, so whoever sees the flag go down also sees the call.
    ++g_calls;
    g_insideCallback = false;
    return 1;
}

int SelfCancellingCallback(const BridgeNotification*)
{
    ++g_calls;
    g_registry->Remove(g_selfUnit);
    return 1;
}

TEST(Registry, RemoveWaitsForARunningCallback)
{
    Registry registry;
    const auto unit = registry.Add(kVendor, SlowCallback, USBBRIDGE_TAG_CTRL, true);
    std::promise<void> entered;
    std::promise<void> release;
    g_entered = &entered;
    g_release = release.get_future().share();
    g_calls = 0;

    std::thread delivery([&] { registry.NotifyCount(1); });
    // Without this wait Remove could run before the callback has started and return at once, which
    // would fail the timeout check.
    entered.get_future().wait();
    auto removal = std::async(std::launch::async, [&] { return registry.Remove(unit); });
    EXPECT_EQ(removal.wait_for(100ms), std::future_status::timeout) << "returned while the callback ran";
    release.set_value();
    EXPECT_TRUE(removal.get());
    // Looked at before the join, so it is Remove's return that vouches for the callback's end, not
    // the end of the thread.
    EXPECT_FALSE(g_insideCallback.load());
    delivery.join();
    // A promise can be set just once. With null here, a wrong extra call raises the count instead
    // of throwing.
    g_entered = nullptr;

    registry.NotifyCount(0);
    EXPECT_EQ(g_calls.load(), 1) << "called after its cancellation";
}

TEST(Registry, CallbackMayCancelItself)
{
    Registry registry;
    g_registry = &registry;
    g_selfUnit = registry.Add(kVendor, SelfCancellingCallback, USBBRIDGE_TAG_CTRL, true);
    g_calls = 0;
    auto delivery = std::async(std::launch::async, [&] { registry.NotifyCount(1); });
    ASSERT_EQ(delivery.wait_for(2s), std::future_status::ready) << "deadlocked";
    registry.NotifyCount(0);
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_FALSE(registry.Remove(g_selfUnit));
}

TEST(Registry, DataGoesOnlyToReadersOfThatInterface)
{
    Registry registry;
    // Static because the lambdas capture nothing; reset below so that a repeated run starts from
    // zero.
    static std::atomic<int> vendorCalls{0};
    vendorCalls = 0;
    registry.Add(
        kVendor, [](const BridgeNotification*) { return ++vendorCalls, 1; }, USBBRIDGE_TAG_CTRL, true);
    // A status write is a registration too, but it never hears anything.
    registry.Add(
        kVendor, [](const BridgeNotification*) { return ++vendorCalls, 1; }, USBBRIDGE_TAG_DEL, false);
    const std::uint8_t report[3] = {3, 0xFF, 0x02};
    registry.NotifyData(Interface::Consumer, report, report + 1);
    EXPECT_EQ(vendorCalls.load(), 0);
    registry.NotifyData(Interface::Vendor, report, nullptr);
    EXPECT_EQ(vendorCalls.load(), 1);
    EXPECT_TRUE(registry.HasReader(Interface::Vendor));
    EXPECT_FALSE(registry.HasReader(Interface::Consumer));
}

} // namespace
} // namespace tarvelon::usbbridge
