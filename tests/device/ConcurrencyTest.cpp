// Several threads on one link against the firmware model, replies arriving on
// the cable's own thread as they do from the real library. Run under
// ThreadSanitizer too (tsan preset).
#include "WaitFor.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::device {
namespace {

class CountingEvents : public LinkEvents
{
public:
    std::atomic<int> banks{0};
    void OnBankToggle() override { ++banks; }
    void OnSettingsChanged() override {}
    void OnIndicator(bool) override {}
    void OnKeyboardCountChanged(int) override {}
};

TEST(Concurrency, ThreadsSendingAtOnceEachGetTheirOwnReplies)
{
    VirtualKeyboard keyboard;
    std::vector<std::uint8_t> params(vkbd::kParamAreaSize);
    for (std::size_t i = 0; i < params.size(); ++i)
        params[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(keyboard.Model().Load(vkbd::Area{vkbd::AreaKind::Params, 0, -1}, params));
    CountingEvents events;
    DeviceLink link(keyboard.Functions());
    link.SetEvents(&events);
    ASSERT_EQ(link.Start(), LINK_OK);

    std::atomic<int> wrong{0};
    auto reader = [&](std::uint16_t address) {
        for (int round = 0; round < 150; ++round) {
            std::array<std::uint8_t, 56> out{};
            if (link.CmdReadParams(address, 56, out) != LINK_OK || out[0] != address ||
                out[55] != address + 55)
                ++wrong;
        }
    };
    std::thread a(reader, 0);
    std::thread b(reader, 100);
    std::thread c(reader, 200 - 56);
    // Keyboard events arrive meanwhile on the cable thread and send the bank status.
    for (int i = 0; i < 20; ++i)
        keyboard.Cable().RaiseEvent(0x02FF);
    a.join();
    b.join();
    c.join();
    keyboard.Cable().Drain();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(events.banks.load(), 20);
    EXPECT_EQ(link.BankStatus()[1], 0x02) << "an even number of toggles";
    EXPECT_EQ(keyboard.Model().LastStatusWrite(), (std::vector<std::uint8_t>{0x05, 0x02}));
}

TEST(Concurrency, StopWhileACommandWaitsEndsTheWaitAtOnce)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), LINK_OK);
    keyboard.Model().InjectFault(vkbd::FaultKind::Drop, 3);
    std::atomic<int> result{99};
    const auto start = std::chrono::steady_clock::now();
    std::thread sender([&] { result = link.CmdTest(); });
    // The keyboard has swallowed the report: the command waits for its reply.
    EXPECT_TRUE(tarvelon::testing::WaitFor([&] { return !keyboard.Model().Log().empty(); }));
    link.Stop();
    sender.join();
    EXPECT_EQ(result.load(), LINK_NO_DEVICE);
    // Three unanswered attempts would take seconds and end otherwise; this
    // limit only catches a hang, the benchmarks measure the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(Concurrency, UploadThroughTheModelLandsByteForByte)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), LINK_OK);
    std::vector<std::uint8_t> macros(1000);
    for (std::size_t i = 0; i < macros.size(); ++i)
        macros[i] = static_cast<std::uint8_t>(i * 13);
    KeyMapBlock map;
    map.fill(0x2A);
    EXPECT_EQ(link.CmdBeginWrite(), LINK_OK);
    EXPECT_EQ(link.CmdWriteMacros(macros), LINK_OK);
    EXPECT_EQ(link.CmdWriteKeyMap(2, map), LINK_OK);
    EXPECT_EQ(link.CmdEndWrite(), LINK_OK);
    const auto area = keyboard.Model().Dump(vkbd::Area{vkbd::AreaKind::Macros, 0, -1});
    ASSERT_GE(area.size(), macros.size());
    EXPECT_TRUE(std::equal(macros.begin(), macros.end(), area.begin()));
    const auto stored = keyboard.Model().Dump(vkbd::Area{vkbd::AreaKind::KeyMap, 2, -1});
    EXPECT_TRUE(std::equal(map.begin(), map.end(), stored.begin()));
    ASSERT_EQ(link.SetActiveProfile(1), LINK_OK);
    EXPECT_EQ(keyboard.Model().ActiveSlot(), 1);
}

std::vector<std::uint8_t> Commands(VirtualKeyboard& keyboard)
{
    std::vector<std::uint8_t> codes;
    for (const vkbd::LogEntry& entry : keyboard.Model().Log())
        codes.push_back(entry.command);
    return codes;
}

constexpr auto kBegin = static_cast<std::uint8_t>(CommandCode::BeginWrite);
constexpr auto kEnd = static_cast<std::uint8_t>(CommandCode::EndWrite);
constexpr auto kWriteParams = static_cast<std::uint8_t>(CommandCode::WriteParams);
constexpr auto kReadInfo = static_cast<std::uint8_t>(CommandCode::ReadInfo);

// A group handed over goes out on the link's thread: the caller goes on at
// once, and a command from any thread waits until the group is on the wire.
TEST(WriteBehind, CallerGoesOnAndLaterCommandsWaitTheirTurn)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    link.SetWriteBehind(true);
    ASSERT_EQ(link.Start(), LINK_OK);

    std::mutex gate;
    std::unique_lock held(gate);
    const std::array<std::uint8_t, 1> value{7};
    link.SendBehind([&](DeviceLink& sender) {
        sender.CmdBeginWrite();
        const std::lock_guard wait(gate); // held up until the test lets go
        sender.CmdWriteParams(3, value);
        sender.CmdEndWrite();
    });
    // Back before the group could finish: it is waiting for the test.
    EXPECT_FALSE(link.BehindIdle());

    std::atomic<int> read{99};
    std::thread reader([&] {
        DeviceInfo info;
        read = link.CmdReadInfo(info);
    });
    // Give the reader time to reach the link; its report must still come last.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(read.load(), 99);
    held.unlock();
    reader.join();
    EXPECT_EQ(read.load(), LINK_OK);
    EXPECT_TRUE(link.BehindIdle());
    EXPECT_EQ(Commands(keyboard), (std::vector<std::uint8_t>{kBegin, kWriteParams, kEnd, kReadInfo}));
    const auto params = keyboard.Model().Dump(vkbd::Area{vkbd::AreaKind::Params, 0, -1});
    EXPECT_EQ(params.at(3), 7);
}

TEST(WriteBehind, OffTheGroupRunsOnTheCallersThread)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), LINK_OK);
    std::thread::id ranOn;
    link.SendBehind([&](DeviceLink& sender) {
        ranOn = std::this_thread::get_id();
        sender.CmdBeginWrite();
        sender.CmdEndWrite();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(Commands(keyboard), (std::vector<std::uint8_t>{kBegin, kEnd}));
}

// Groups still handed over when the link stops find no keyboard and end at
// once, as a command waiting for its reply does.
TEST(WriteBehind, StopEndsTheGroupsStillWaiting)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    link.SetWriteBehind(true);
    ASSERT_EQ(link.Start(), LINK_OK);
    keyboard.Model().InjectFault(vkbd::FaultKind::Drop, 1000);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> ended{0};
    for (int i = 0; i < 5; ++i)
        link.SendBehind([&](DeviceLink& sender) {
            sender.CmdTest();
            ++ended;
        });
    EXPECT_TRUE(tarvelon::testing::WaitFor([&] { return !keyboard.Model().Log().empty(); }));
    EXPECT_FALSE(link.AwaitBehindFor(std::chrono::milliseconds(50)));
    link.Stop();
    link.AwaitBehind();
    EXPECT_EQ(ended.load(), 5);
    EXPECT_EQ(keyboard.Model().Log().size(), 1u) << "nothing is written once stopped";
    // Five unanswered commands would take fifteen seconds; this limit only catches a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
} // namespace tarvelon::device
