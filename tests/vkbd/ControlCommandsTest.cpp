// The control commands as the daemon runs them, against a fake cable.
#include "ControlCommands.h"

#include "HexText.h"

#include <gtest/gtest.h>

namespace tarvelon::vkbd {
namespace {

// Stands in for the daemon's cable. Commands act on a real FirmwareModel, while plugging only
// flips a flag and raised events are only collected in order, so a test can look at all three
// afterwards.
class FakeTarget : public ControlTarget
{
public:
    FirmwareModel& Model() override { return model; }
    void Plug() override { plugged = true; }
    void Unplug() override { plugged = false; }
    bool Plugged() const override { return plugged; }
    void RaiseEvent(std::uint16_t code) override { events.push_back(code); }

    FirmwareModel model;
    // Starts attached, so a test can raise an event without plugging in first.
    bool plugged = true;
    std::vector<std::uint16_t> events;
};

struct Refused
{
    // Becomes the test name suffix, so it must be unique in the list and hold only letters and
    // digits or gtest rejects it.
    const char* name;
    std::vector<std::string> words;
};

class ControlRefused : public ::testing::TestWithParam<Refused>
{};

// Each row runs on a fresh target. Only the exit code and the presence of some text are fixed, so
// messages can be reworded freely.
TEST_P(ControlRefused, ExitsWithOneAndSaysWhy)
{
    FakeTarget target;
    const ControlResult result = ExecuteControl(target, GetParam().words);
    EXPECT_EQ(result.exitCode, kControlRefused);
    EXPECT_FALSE(result.output.empty());
}

// Two rows depend on the info layout: 90 digits make 45 bytes, one more than the 44 the block
// holds, and ten zero bytes followed by 03 put slot 3 into byte 10, where only 0 to 2 are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlRefused,
    ::testing::Values(
        Refused{"Nothing", {}}, Refused{"UnknownVerb", {"explode"}}, Refused{"PlugWithWord", {"plug", "now"}},
        Refused{"FaultWithoutCount", {"fault", "drop"}},
        Refused{"FaultCountNotANumber", {"fault", "drop", "3x"}},
        Refused{"FaultOtherStatus", {"fault", "status", "fd", "1"}},
        Refused{"LatencyTooLong", {"latency-us", "10000001"}},
        Refused{"LatencyNegative", {"latency-us", "-1"}}, Refused{"KeyMapThree", {"dump", "keymap", "3"}},
        Refused{"ColoursWithoutBank", {"dump", "colours"}}, Refused{"UnknownEvent", {"event", "reboot"}},
        Refused{"LoadNotHex", {"load", "macros", "zz"}}, Refused{"LoadOddDigits", {"load", "macros", "abc"}},
        Refused{"LoadTooLong", {"load", "info", std::string(90, '0')}},
        Refused{"LoadFourthSlot", {"load", "info", "00000000000000000000 03"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The load takes mixed case, blanks and a newline, and may be shorter than the area. The dump
// still returns the whole map.
TEST(ControlCommands, LoadThenDumpShowsTheBytesAsLowercaseHex)
{
    FakeTarget target;
    EXPECT_EQ(ExecuteControl(target, {"load", "keymap", "1", "AA bb\n0c"}).exitCode, kControlOk);
    const ControlResult dump = ExecuteControl(target, {"dump", "keymap", "1"});
    EXPECT_EQ(dump.exitCode, kControlOk);
    EXPECT_EQ(dump.output.substr(0, 9), "aa bb 0c ");
    const auto bytes = ParseHex(dump.output);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), kKeyMapSize);
}

TEST(ControlCommands, EventsNeedAnAttachedKeyboard)
{
    FakeTarget target;
    EXPECT_EQ(ExecuteControl(target, {"event", "indicator-on"}).exitCode, kControlOk);
    ASSERT_EQ(ExecuteControl(target, {"unplug"}).exitCode, kControlOk);
    EXPECT_EQ(ExecuteControl(target, {"event", "bank"}).exitCode, kControlRefused);
    ASSERT_EQ(ExecuteControl(target, {"plug"}).exitCode, kControlOk);
    EXPECT_EQ(ExecuteControl(target, {"event", "settings"}).exitCode, kControlOk);
    // The refused event must leave no trace, so only the two accepted ones are listed.
    EXPECT_EQ(target.events, (std::vector<std::uint16_t>{kEventIndicatorOn, kEventSettingsChanged}));
}

TEST(ControlCommands, FaultsLatencyAndLogReachTheModel)
{
    FakeTarget target;
    // 0x3e8 is 3 * 256 + 14 * 16 + 8 = 1000.
    EXPECT_EQ(ExecuteControl(target, {"latency-us", "0x3e8"}).exitCode, kControlOk);
    EXPECT_EQ(target.model.LatencyMicros(), 1000u);
    EXPECT_EQ(ExecuteControl(target, {"fault", "status", "fe", "1"}).exitCode, kControlOk);
    // Built by hand as a correct report, so the fe status below can only come from the injected
    // fault.
    Report request{};
    request[0] = 4;
    request[3] = 0x01;
    request[1] = 0x01; // checksum of bytes 3-63
    const auto reply = target.model.HandleReport(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[7], kStatusBadReport);
    // The entries are returned before they are cleared; the second call then finds none.
    EXPECT_EQ(ExecuteControl(target, {"log", "--clear"}).output, "cmd=01 len=0 addr=0000 status=fe\n");
    EXPECT_EQ(ExecuteControl(target, {"log"}).output, "");
}

struct NumberCase
{
    const char* text;
    std::uint32_t limit;
    // An empty value means the text must be refused.
    std::optional<std::uint32_t> value;
};

TEST(ControlCommands, ParseNumberTakesDecimalAndHexWithinTheLimit)
{
    // The limit itself is accepted, as 10 of 10 shows. The twenty nines exceed even 64 bits, so an
    // overflow must be refused, not wrapped into range.
    const NumberCase cases[] = {
        {"0", 10, 0u},
        {"10", 10, 10u},
        {"11", 10, std::nullopt},
        {"0x0102", 0xFFFF, 0x0102u},
        {"0X1f", 255, 31u},
        {"0x", 255, std::nullopt},
        {"", 255, std::nullopt},
        {"12a", 255, std::nullopt},
        {"+1", 255, std::nullopt},
        {"99999999999999999999", 0xFFFFFFFF, std::nullopt},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(ParseNumber(c.text, c.limit), c.value) << '"' << c.text << '"';
}

} // namespace
} // namespace tarvelon::vkbd
