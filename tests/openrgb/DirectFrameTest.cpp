// Direct frames: the client's colours at the keys' colour positions, one
// write group per frame into the chosen bank of the firmware model, only the
// writes that changed, and a writer that drops stale frames for the newest.
#include "openrgb/DirectFrame.h"

#include "device/CommandReport.h"
#include "device/DeviceLink.h"
#include "device/LinkResult.h"
#include "device/testing/VirtualKeyboard.h"
#include "lighting/ColourTables.h"
#include "openrgb/KeyboardController.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

using device::CommandCode;

// Gives the LED count for an unknown name. That is one past the end of a vector with one colour
// per LED, so a caller that indexes with the result must pass a name that exists.
std::size_t LedOf(std::string_view name)
{
    for (std::size_t i = 0; i < KeyboardLeds().size(); ++i) {
        if (KeyboardLeds()[i].name == name)
            return i;
    }
    return KeyboardLeds().size();
}

TEST(OpenRgbFrameTable, LedColoursLandOnTheirPositions)
{
    std::vector<uint32_t> colours(KeyboardLeds().size(), 0);
    // The low byte is red, so 0x332211 has to land in the table as the bytes 11, 22, 33.
    colours[LedOf("Key: A")] = 0x332211;
    ColourTable base{};
    base[3 * 13] = 0x7F; // position 13 belongs to no key
    const ColourTable table = FrameTable(colours, base);
    // The key code leads to a grid button and the button to a colour position; each position takes
    // three bytes in the table, hence the factor 3.
    const auto a = static_cast<std::size_t>(lighting::ColourPositionOf(ids::GridButtonOfKey(0x01E))) * 3;
    EXPECT_EQ(table[a], 0x11);
    EXPECT_EQ(table[a + 1], 0x22);
    EXPECT_EQ(table[a + 2], 0x33);
    EXPECT_EQ(table[3 * 13], 0x7F) << "a position without a key keeps the base";
}

class OpenRgbFrameKeyboard : public ::testing::Test
{
protected:
    OpenRgbFrameKeyboard() : m_link(m_keyboard.Functions()) {}
    void SetUp() override
    {
        ASSERT_EQ(m_link.Start(), device::LINK_OK);
        // Keeps whatever starting the link has logged out of the exact command lists the tests
        // compare.
        m_keyboard.Model().ClearLog();
    }
    void TearDown() override { m_link.Stop(); }

    std::vector<uint8_t> Commands()
    {
        std::vector<uint8_t> commands;
        for (const vkbd::LogEntry& entry : m_keyboard.Model().Log())
            commands.push_back(entry.command);
        return commands;
    }
    std::vector<uint8_t> Bank(unsigned bank)
    {
        std::vector<uint8_t> bytes = m_keyboard.Model().Dump({vkbd::AreaKind::Colours, bank, -1});
        // Cuts the dump to the length of a colour table so that the two can be compared whole.
        bytes.resize(lighting::kColourTableSize);
        return bytes;
    }

    // Must stay declared before the link, which is constructed from its functions and is destroyed
    // first.
    device::VirtualKeyboard m_keyboard;
    device::DeviceLink m_link;
};

ColourTable Filled(uint8_t value)
{
    ColourTable table;
    table.fill(value);
    return table;
}

TEST_F(OpenRgbFrameKeyboard, AFrameIsOneGroupIntoTheBank)
{
    const ColourTable table = Filled(0x40);
    ASSERT_EQ(WriteFrame(m_link, 2, table), device::LINK_OK);
    const auto begin = static_cast<uint8_t>(CommandCode::BeginWrite);
    const auto write = static_cast<uint8_t>(CommandCode::WriteKeyColors);
    const auto end = static_cast<uint8_t>(CommandCode::EndWrite);
    std::vector<uint8_t> expected{begin};
    // A write carries 18 positions, so the nine writes of a full frame reach up to position 161.
    expected.insert(expected.end(), 9, write);
    expected.push_back(end);
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(Bank(2), std::vector<uint8_t>(table.begin(), table.end()));
    EXPECT_NE(Bank(1), Bank(2)) << "the other banks are left alone";
}

TEST_F(OpenRgbFrameKeyboard, OnlyChangedWritesAreSent)
{
    const ColourTable before = Filled(0x10);
    ASSERT_EQ(WriteFrame(m_link, 0, before), device::LINK_OK);
    m_keyboard.Model().ClearLog();

    // The last argument is the frame already on the keyboard. When nothing differs, even the begin
    // and end commands are left out.
    EXPECT_EQ(WriteFrame(m_link, 0, before, &before), device::LINK_OK);
    EXPECT_TRUE(Commands().empty()) << "an unchanged frame costs nothing";

    ColourTable after = before;
    // Position 61 falls into write 61 / 18 = 3 counted from 0, so one write between begin and end
    // makes the three log entries expected below.
    after[3 * 61] = 0xEE; // one key in the fourth write's positions (54-71)
    ASSERT_EQ(WriteFrame(m_link, 0, after, &before), device::LINK_OK);
    const std::vector<vkbd::LogEntry> log = m_keyboard.Model().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].command, static_cast<uint8_t>(CommandCode::WriteKeyColors));
    // Comparing the whole bank also shows that the positions not sent again still hold the first
    // frame.
    EXPECT_EQ(Bank(0), std::vector<uint8_t>(after.begin(), after.end()));
}

TEST(OpenRgbFrameWriter, TheNewestFrameWinsOverASlowKeyboard)
{
    // The mutex and the list are captured by reference, so they are declared before the writer and
    // outlive it.
    std::mutex mutex;
    std::vector<uint8_t> written;
    FrameWriter writer([&](const ColourTable& table) {
        // Makes a write much slower than a Submit, so that frames overtake each other. Without the
        // delay every frame might be written and the check for fewer writes than submits could
        // fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        written.push_back(table[0]);
        return device::LINK_OK;
    });
    for (int frame = 1; frame <= 60; ++frame)
        writer.Submit(Filled(static_cast<uint8_t>(frame)));
    // Has to come before the counts are read: a frame still waiting would be neither written nor
    // replaced, and the sum would not match.
    writer.Flush();
    const FrameWriter::Counts counts = writer.Stats();
    EXPECT_EQ(counts.submitted, 60u);
    EXPECT_EQ(counts.written + counts.replaced, counts.submitted) << "every frame is written or replaced";
    EXPECT_LT(counts.written, counts.submitted) << "stale frames are not queued";
    std::lock_guard lock(mutex);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 60) << "the last frame sent is the one on the keys";
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end())) << "never an older frame after a newer";
}

} // namespace
} // namespace tarvelon::openrgb
