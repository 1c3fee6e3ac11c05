// Several threads on one link against the firmware model, replies arriving on
// the cable's own thread as they do from the real library. Run under
// ThreadSanitizer too (tsan preset).
#include "WaitFor.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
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

// Replies that come past the link's reply wait (1 s), or out of order, are
// still queued when the requests after them are sent. Each exchange of a read
// must take its own reply.
struct ReplyFault
{
    const char* name;
    // Shapes the replies once the read's first request is on its way.
    void (*shape)(VirtualKeyboard& keyboard, std::thread& helper);
};

const ReplyFault kReplyFaults[] = {
    // In order, late: the first attempt's reply comes at 1.5 s; the retry's
    // (sent at 1 s) at 2 s, while the second chunk waits for its own.
    {"late",
     [](VirtualKeyboard& keyboard, std::thread& helper) {
         keyboard.Model().InjectFault(vkbd::FaultKind::Late, 1);
         helper = std::thread([&keyboard] {
             EXPECT_TRUE(tarvelon::testing::WaitFor([&] { return !keyboard.Model().Log().empty(); }));
             keyboard.Model().SetLateMicros(1000000);
             keyboard.Model().InjectFault(vkbd::FaultKind::Late, 1);
         });
     }},
    // Out of order: the first attempt's reply goes out just after the retry's.
    {"swapped",
     [](VirtualKeyboard& keyboard, std::thread&) { keyboard.Model().InjectFault(vkbd::FaultKind::Swap, 1); }},
};

void ReadKeyMapThrough(const ReplyFault& fault)
{
    VirtualKeyboard keyboard;
    KeyMapBlock stored;
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_TRUE(keyboard.Model().Load(vkbd::Area{vkbd::AreaKind::KeyMap, 1, -1}, stored));
    DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), LINK_OK);
    std::thread helper;
    fault.shape(keyboard, helper);
    KeyMapBlock read{};
    const int result = link.CmdReadKeyMap(1, read);
    if (helper.joinable())
        helper.join();
    ASSERT_EQ(result, LINK_OK);
    for (std::size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], stored[i]) << "byte " << i << " came from another chunk's reply";
}

TEST(LateReplies, EveryChunkOfAReadHoldsItsOwnBytes)
{
    for (const ReplyFault& fault : kReplyFaults) {
        SCOPED_TRACE(fault.name);
        ReadKeyMapThrough(fault);
    }
}

TEST(LateReplies, AWriteIsNotAcknowledgedByAnEarlierWritesReply)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), LINK_OK);
    keyboard.Model().InjectFault(vkbd::FaultKind::Late, 2);
    const std::array<std::uint8_t, 2> bytes{1, 2};
    // Its first reply is late; its retry's reply is late too and still on the way after it.
    ASSERT_EQ(link.CmdWriteParams(0, bytes), LINK_OK);
    // The keyboard refuses the next write: the earlier write's reply must not stand for it.
    keyboard.Model().InjectFault(vkbd::FaultKind::StatusFF, 3);
    EXPECT_EQ(link.CmdWriteParams(56, bytes), LINK_STATUS_FF);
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
        device::Unexamined(sender.CmdBeginWrite());
        const std::lock_guard wait(gate); // held up until the test lets go
        device::Unexamined(sender.CmdWriteParams(3, value));
        device::Unexamined(sender.CmdEndWrite());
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

// Write groups of one link on two threads at once, with another process on
// the keyboard: one thread's end must not end the other's group.
TEST(WriteGroups, OneThreadsEndLeavesAnotherThreadsGroupOpen)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("link-groups-" + std::to_string(::getpid()) + ".lock");
    VirtualKeyboard keyboard;
    Transport transport = keyboard.Functions();
    transport.lockFile = file;
    DeviceLink link(transport);
    ASSERT_EQ(link.Start(), LINK_OK);
    KeyboardLock otherProcess(file);

    ASSERT_EQ(link.CmdBeginWrite(), LINK_OK); // this thread's upload
    std::thread([&] {
        EXPECT_EQ(link.CmdBeginWrite(), LINK_OK);
        EXPECT_EQ(link.CmdEndWrite(), LINK_OK);
    }).join();
    EXPECT_EQ(otherProcess.Hold(std::chrono::milliseconds(100)), KeyboardLock::Take::TimedOut)
        << "another process got in while this thread's group was open";
    EXPECT_EQ(link.CmdEndWrite(), LINK_OK);
    EXPECT_EQ(otherProcess.Hold(std::chrono::seconds(10)), KeyboardLock::Take::Taken);
    otherProcess.Release();
    link.Stop();
    std::filesystem::remove(file);
}

// Groups that keep coming (a slider dragged posts one per step) never hold a
// command up beyond the groups handed over before it: each group here hands
// over the next before it writes, so the queue is never empty.
TEST(WriteBehind, ACommandWaitsOnlyForTheGroupsHandedOverBeforeIt)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    link.SetWriteBehind(true);
    ASSERT_EQ(link.Start(), LINK_OK);

    std::atomic<bool> keepGoing{true};
    std::atomic<int> sent{0};
    std::function<void(DeviceLink&)> step = [&](DeviceLink& sender) {
        if (keepGoing.load())
            sender.SendBehind(step);
        const std::array<std::uint8_t, 1> value{static_cast<std::uint8_t>(++sent)};
        device::Unexamined(sender.CmdWriteParams(3, value));
    };
    link.SendBehind(step);
    EXPECT_TRUE(tarvelon::testing::WaitFor([&] { return sent.load() >= 3; }));

    std::atomic<bool> done{false};
    std::thread reader([&] {
        DeviceInfo info;
        EXPECT_EQ(link.CmdReadInfo(info), LINK_OK);
        done = true;
    });
    // Only catches a command that waits for the stream to dry up.
    EXPECT_TRUE(tarvelon::testing::WaitFor([&] { return done.load(); }, std::chrono::seconds(10)));
    keepGoing = false;
    reader.join();
    link.AwaitBehind();

    // The read went out in the middle of the stream, not after its end.
    const std::vector<std::uint8_t> codes = Commands(keyboard);
    const auto read = std::find(codes.begin(), codes.end(), kReadInfo);
    ASSERT_NE(read, codes.end());
    EXPECT_NE(std::find(read, codes.end(), kWriteParams), codes.end());
}

// Reading the slot waits for the groups ahead before it takes the slot, as
// changing it does: a group ahead that changes the slot must not find the
// slot held by a command that waits for that very group.
TEST(WriteBehind, ReadingTheSlotLetsAGroupAheadChangeIt)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    link.SetWriteBehind(true);
    ASSERT_EQ(link.Start(), LINK_OK);

    std::mutex gate;
    std::unique_lock held(gate);
    link.SendBehind([&](DeviceLink& sender) {
        const std::lock_guard wait(gate);
        device::Unexamined(sender.SetActiveProfile(2));
    });
    std::atomic<int> slot{-2};
    std::thread reader([&] { slot = link.ReadActiveProfile(); });
    // Give the reader time to reach the link before the group goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    held.unlock();
    if (!tarvelon::testing::WaitFor([&] { return slot.load() != -2; }, std::chrono::seconds(10))) {
        ADD_FAILURE() << "the reader and the group wait for each other";
        std::_Exit(EXIT_FAILURE); // neither can be let go
    }
    reader.join();
    EXPECT_EQ(slot.load(), 2);
}

TEST(WriteBehind, OffTheGroupRunsOnTheCallersThread)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), LINK_OK);
    std::thread::id ranOn;
    link.SendBehind([&](DeviceLink& sender) {
        ranOn = std::this_thread::get_id();
        device::Unexamined(sender.CmdBeginWrite());
        device::Unexamined(sender.CmdEndWrite());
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
            device::Unexamined(sender.CmdTest());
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
