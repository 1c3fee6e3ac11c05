// Several threads on one link against the firmware model, replies arriving on
// the cable's own thread as they do from the real library. Run under
// ThreadSanitizer too (tsan preset).
#include "WaitFor.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"

#include <atomic>
#include <thread>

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

} // namespace
} // namespace tarvelon::device
