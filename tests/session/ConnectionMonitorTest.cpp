// The connection monitor against a whole virtual keyboard in the process.
#include "session/ConnectionMonitor.h"

#include "ThreadsAtRest.h"
#include "WaitFor.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

using namespace std::chrono_literals;

// Records what the monitor asked of the window, in order.
class RecordingWindow : public ConnectionMonitor::Window
{
public:
    void SendDetached() override { Add("detached"); }
    void SendProfile() override { Add("profile"); }
    void PostAttached() override { Add("attached"); }
    void PostDefaultMapUnread() override { Add("map unread"); }
    void PostOpen() override { Add("open"); }
    void HideWindow() override { Add("hide"); }
    void SetConnectionIcon(int iconId) override { Add("icon " + std::to_string(iconId)); }

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void Add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class ConnectionMonitorTest : public ::testing::Test
{
protected:
    ConnectionMonitorTest() : link(keyboard.Functions()), monitor(link, window) { link.Start(); }
    ~ConnectionMonitorTest() override
    {
        monitor.Stop();
        link.Stop();
    }

    void WaitIdle()
    {
        ASSERT_TRUE(testing::WaitFor([&] { return monitor.Idle(); }, 10s, 5ms));
    }

    device::VirtualKeyboard keyboard;
    device::DeviceLink link;
    RecordingWindow window;
    ConnectionMonitor monitor;
};

TEST_F(ConnectionMonitorTest, ArrivalWaitsForInitialisationThenOpensOnce)
{
    monitor.OnKeyboardCount(1);
    // Read and told, but the icon waits for the deferred initialisation: the
    // worker comes to rest there.
    ASSERT_TRUE(testing::WaitFor([&] { return !window.Calls().empty() && testing::OtherThreadsAtRest(); }));
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"profile"}));
    EXPECT_EQ(monitor.DeviceCount(), 0);

    monitor.SetInitDone();
    WaitIdle();
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"profile", "icon 141", "attached", "open"}));
    EXPECT_EQ(monitor.DeviceCount(), 1);
    EXPECT_EQ(monitor.MacroCapacity(), 0x80u * 128u);
    EXPECT_FALSE(monitor.AutoOpenPending());

    // Removal and a second arrival never bring the window up again.
    monitor.OnKeyboardCount(0);
    monitor.OnKeyboardCount(1);
    WaitIdle();
    EXPECT_EQ(window.Calls(),
              (std::vector<std::string>{"profile", "icon 141", "attached", "open", "detached", "hide",
                                        "icon 128", "profile", "icon 141", "attached"}));
}

TEST_F(ConnectionMonitorTest, UnchangedCountDoesNothing)
{
    monitor.SetInitDone();
    monitor.ForgoAutoOpen();
    monitor.OnKeyboardCount(1);
    monitor.OnKeyboardCount(1);
    monitor.OnKeyboardCount(0);
    monitor.OnKeyboardCount(0);
    WaitIdle();
    EXPECT_EQ(window.Calls(),
              (std::vector<std::string>{"profile", "icon 141", "attached", "detached", "hide", "icon 128"}));
}

TEST_F(ConnectionMonitorTest, RemovalForgetsTheActiveSlot)
{
    monitor.SetInitDone();
    monitor.OnKeyboardCount(1);
    WaitIdle();
    ASSERT_EQ(link.ReadActiveProfile(), 0);
    ASSERT_EQ(link.CachedActiveProfile(), 0);
    monitor.OnKeyboardCount(0);
    WaitIdle();
    EXPECT_EQ(link.CachedActiveProfile(), -1);
}

TEST_F(ConnectionMonitorTest, RefusedDefaultMatrixStillConnects)
{
    monitor.SetInitDone();
    keyboard.Model().InjectFault(vkbd::FaultKind::StatusFF, 3);
    monitor.OnKeyboardCount(1);
    WaitIdle();
    // Said on the window's thread: the run never waits for an answer.
    EXPECT_EQ(window.Calls(),
              (std::vector<std::string>{"map unread", "profile", "icon 141", "attached", "open"}));
    EXPECT_EQ(monitor.DeviceCount(), 1);
}

// An Open while a keyboard is on its way in waits for it instead of saying
// there is none; with nothing coming, or with the keyboard counted, it is not taken.
TEST_F(ConnectionMonitorTest, OpenOnArrivalWaitsForAKeyboardOnItsWayIn)
{
    monitor.ForgoAutoOpen();
    EXPECT_FALSE(monitor.OpenOnArrival()) << "no keyboard is coming";
    monitor.OnKeyboardCount(1);
    // The run waits for initialisation: the keyboard is on its way in.
    ASSERT_TRUE(testing::WaitFor([&] { return window.Calls() == std::vector<std::string>{"profile"}; }));
    EXPECT_TRUE(monitor.OpenOnArrival());
    monitor.SetInitDone();
    WaitIdle();
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"profile", "icon 141", "attached", "open"}));
    EXPECT_FALSE(monitor.OpenOnArrival()) << "counted: the window opens at once";
}

TEST_F(ConnectionMonitorTest, StopEndsARunWaitingForInitialisation)
{
    monitor.OnKeyboardCount(1);
    ASSERT_TRUE(testing::WaitFor([&] { return window.Calls() == std::vector<std::string>{"profile"}; }));
    // Stop returns although initialisation never came...
    std::future<void> stopped = std::async(std::launch::async, [&] { monitor.Stop(); });
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    // ...and the run is over, its worker joined: initialisation arriving now finishes nothing.
    monitor.SetInitDone();
    EXPECT_EQ(monitor.DeviceCount(), 0);
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"profile"}));
}

} // namespace
} // namespace tarvelon::session
