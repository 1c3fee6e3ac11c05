// Lighting changes given as name=value words, against the firmware model in
// the process: the record bytes each form writes, all in one begin/end pair,
// and refused words or values that write nothing. Painting one key in a chosen
// user light mode, with and without a colour position.
#include "lighting/LightingSettings.h"

#include "KeyboardWithModes.h"
#include "device/CommandReport.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "lighting/LightingModel.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace tarvelon::lighting {
namespace {

namespace fs = std::filesystem;
using device::CommandCode;

// A keyboard listing modes 1-3, 5, 6, 8 (unknown to the program), 10, 12, 16, 18.
class LightingKeyboard : public KeyboardWithModes
{
protected:
    // Mode 8 is listed so that a mode the keyboard offers but the program cannot drive can be told
    // from one that is not listed at all, such as 9.
    LightingKeyboard() : KeyboardWithModes({1, 2, 3, 5, 6, 8, 10, 12, 16, 18}) {}

    // Only one byte changes, so calls can be stacked to prepare several fields. Each call also
    // clears the log, so it must come before the step whose commands are counted.
    void PutRecordByte(int slot, int offset, uint8_t value)
    {
        std::vector<uint8_t> params = Params();
        params[static_cast<std::size_t>(slot * 42 + offset)] = value;
        ASSERT_TRUE(m_keyboard.Model().Load({vkbd::AreaKind::Params}, params));
        m_keyboard.Model().ClearLog();
    }
    std::size_t Count(CommandCode code)
    {
        std::size_t count = 0;
        for (const vkbd::LogEntry& entry : m_keyboard.Model().Log())
            count += entry.command == static_cast<uint8_t>(code) ? 1 : 0;
        return count;
    }
};

struct SetCase
{
    const char* name;
    // These are views, not copies. The rows use string literals, which live for the whole run;
    // text built at run time would have to outlive the row.
    std::vector<std::string_view> words;
    uint8_t modeBefore;                                      // slot 1's stored mode before the change
    std::vector<std::pair<int, std::vector<uint8_t>>> bytes; // record offset and what it holds afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// SetCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SetCase& row, std::ostream* out)
{
    *out << row.name;
}

// Every row runs as a test of its own, with a new keyboard, link and user folder, so rows cannot
// affect one another.
class LightingSetForms : public LightingKeyboard, public ::testing::WithParamInterface<SetCase>
{};

// The snapshot is taken after both preparing writes, and only the named bytes are patched into it.
// Comparing the whole parameter area then catches stray writes to other fields and to other slots.
TEST_P(LightingSetForms, WritesTheFieldsInOneBeginEndPair)
{
    const SetCase& c = GetParam();
    PutRecordByte(1, kMode, c.modeBefore);
    PutRecordByte(1, kDirection, 77); // so that a written direction shows
    const std::vector<uint8_t> before = Params();
    const ParsedLightingChange parsed = ParseLightingChange(c.words);
    ASSERT_TRUE(parsed.change) << parsed.error;
    const LightingSetResult result = SetLighting(m_link, 1, *parsed.change);
    ASSERT_TRUE(result.refused.empty()) << result.refused;
    EXPECT_EQ(result.written, device::LINK_OK);
    EXPECT_EQ(Count(CommandCode::BeginWrite), 2u)
        << "one pair around the record reads, one around the writes";
    EXPECT_EQ(Count(CommandCode::EndWrite), 2u);

    std::vector<uint8_t> expected = before;
    for (const auto& [offset, bytes] : c.bytes) {
        // An effect colour is given as three bytes from one offset, so the inner loop spreads them
        // over consecutive addresses.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            expected[static_cast<std::size_t>(42 + offset) + i] = bytes[i];
    }
    EXPECT_EQ(Params(), expected) << "only the named bytes of slot 1 change";
}

// The rows also fix which value wins. A colour alone clears the multicolour flag, but
// multicolour=on in the same change sets it. Mode 6 brings direction 255, but an explicit
// direction=in replaces it with 0. Colour rows start from mode 10 or 16, or choose such a mode in
// the same change, because colour is refused elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Forms, LightingSetForms,
    ::testing::Values(
        SetCase{"brightness", {"brightness=3"}, 2, {{kBrightness, {3}}}},
        SetCase{"speed", {"speed=0"}, 2, {{kSpeed, {0}}}},
        SetCase{"direction out", {"direction=out"}, 18, {{kDirection, {255}}}},
        SetCase{"direction in by number", {"direction=0"}, 18, {{kDirection, {0}}}},
        SetCase{"mode with its direction", {"mode=6"}, 1, {{kMode, {2}}, {kDirection, {255}}}},
        SetCase{"mode without a direction", {"mode=12"}, 1, {{kMode, {12}}}},
        SetCase{"report rate", {"report-rate=3"}, 2, {{kReportRate, {3}}}},
        SetCase{"colour clears multicolour",
                {"colour=#102030"},
                10,
                {{kColourful, {0}}, {kEffectColour, {0x10, 0x20, 0x30}}}},
        SetCase{"multicolour", {"multicolour=on"}, 16, {{kColourful, {1}}}},
        SetCase{"colour after a mode choice",
                {"mode=10", "color=#a0b0c0", "multicolour=on"},
                3,
                {{kMode, {10}}, {kColourful, {1}}, {kEffectColour, {0xa0, 0xb0, 0xc0}}}},
        SetCase{"mode and brightness",
                {"mode=3", "brightness=1"},
                2,
                {{kMode, {3}}, {kDirection, {0}}, {kBrightness, {1}}}},
        SetCase{"explicit direction wins", {"mode=6", "direction=in"}, 1, {{kMode, {2}}, {kDirection, {0}}}},
        SetCase{"every field",
                {"mode=16", "brightness=0", "speed=4", "direction=out", "colour=#010203", "report-rate=1"},
                2,
                {{kMode, {16}},
                 {kBrightness, {0}},
                 {kSpeed, {4}},
                 {kDirection, {255}},
                 {kColourful, {0}},
                 {kEffectColour, {1, 2, 3}},
                 {kReportRate, {1}}}}),
    [](const ::testing::TestParamInfo<SetCase>& row) {
        // GoogleTest does not accept spaces in parameter names, so "mode and brightness" becomes
        // mode_and_brightness. Names must still differ after the replacement. The cast is needed
        // because isalnum is undefined for negative char values.
        std::string name = row.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

struct RefusedCase
{
    std::vector<std::string_view> words;
    // A fragment is enough to tell the refusals apart, and the rest of the message can be reworded
    // freely.
    std::string reason; // part of the message
};

// Refusals come from two stages. Bad words, values and duplicates fail in the parser, before the
// keyboard is involved; modes that are not listed or cannot be driven, and colours in the wrong
// mode, need the slot's record and fail in SetLighting.
TEST_F(LightingKeyboard, RefusedChangesWriteNothing)
{
    // A change is taken whole or not at all: mode=9 is refused together with its valid brightness.
    // In the last row the message names mode 5 although the slot is running 2, because the colour
    // check uses the mode being chosen.
    const std::vector<RefusedCase> cases{
        {{}, "nothing to set"},
        {{"brightness=5"}, "brightness must be a number from 0 to 4"},
        {{"speed=-1"}, "speed must be"},
        {{"mode=abc"}, "mode must be"},
        {{"direction=up"}, "direction must be"},
        {{"colour=#12345"}, "colour must be #rrggbb"},
        {{"colour=#12345g"}, "colour must be #rrggbb"},
        {{"multicolour=maybe"}, "multicolour must be on or off"},
        {{"report-rate=4"}, "report-rate must be"},
        {{"volume=3"}, "unknown setting \"volume\""},
        {{"brightness"}, "not of the form name=value"},
        {{"brightness=1", "brightness=2"}, "brightness is given twice"},
        {{"mode=9", "brightness=1"}, "the keyboard does not list mode 9"},
        {{"mode=8"}, "mode 8 is not one this program can drive"},
        {{"colour=#ffffff"},
         "colour and multicolour apply to modes 10, 15 and 16 only; the slot runs mode 2"},
        {{"mode=5", "multicolour=on"}, "the slot runs mode 5"},
    };
    for (const RefusedCase& c : cases) {
        PutRecordByte(0, kMode, 2);
        const std::vector<uint8_t> before = Params();
        const ParsedLightingChange parsed = ParseLightingChange(c.words);
        std::string reason = parsed.error;
        // Without a change the parser's message stands. With one, the reason must come from
        // SetLighting, and an empty refusal then fails the search below.
        if (parsed.change) {
            const LightingSetResult result = SetLighting(m_link, 0, *parsed.change);
            reason = result.refused;
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // Only parameter writes are counted, since reading the record also opens a begin/end pair.
        EXPECT_EQ(Count(CommandCode::WriteParams), 0u) << c.reason;
        EXPECT_EQ(Params(), before) << c.reason;
    }
}

// The hash is optional and case does not matter, but exactly six hex digits are needed. The space,
// the plus sign and the 0x prefix are there because a lenient number parser could accept them. Red
// in the low byte makes #102030 the value 0x302010; printing pads each part to two lower-case
// digits.
TEST(LightingColourText, ParsesAndPrintsRedInTheLowByte)
{
    EXPECT_EQ(ParseColour("#102030"), profiles::PackColor(0x10, 0x20, 0x30));
    EXPECT_EQ(ParseColour("A0b0C0"), profiles::PackColor(0xA0, 0xB0, 0xC0));
    EXPECT_EQ(ColourText(profiles::PackColor(1, 2, 255)), "#0102ff");
    for (std::string_view bad : {"", "#", "#1234567", "#12 456", "#+12345", "0x1234"})
        EXPECT_FALSE(ParseColour(bad)) << bad;
}

// Painting one key from the command line: the keyboard's bank and the slot's file.
using PaintInMode = LightingKeyboard;

// The bank is given by the caller, so the key is painted there whichever user light mode is in
// use. Bank 4 is one past the last and is refused for the same button that paints in bank 0.
TEST_F(PaintInMode, KeysWithAndWithoutAColourPosition)
{
    struct Case
    {
        const char* key;
        int button;
        int bank;
        PaintResult result;
        int position; // -1: nothing written
    };
    const Case cases[] = {
        {"Fn", 1174, 1, PaintResult::Painted, 105},
        {"A", 1058, 0, PaintResult::Painted, 61},
        {"G1", 1000, 3, PaintResult::Painted, 74},
        {"right Windows key (199)", 1087, 0, PaintResult::NotPainted, -1},
        {"G6 (no key)", 1140, 0, PaintResult::NotPainted, -1},
        {"bank 4", 1058, 4, PaintResult::NotPainted, -1},
    };
    const uint32_t colour = profiles::PackColor(10, 20, 30);
    for (const Case& c : cases) {
        // Each case gets a new model, while the keyboard and the user's file carry over from the
        // case before. The comparisons therefore use a snapshot of the file taken just before
        // painting.
        LightingModel model(m_paths);
        model.SetLink(&m_link);
        ASSERT_EQ(model.ReadLighting(0), 0);
        const std::optional<std::string> fileBefore = platform::ReadWholeFile(m_paths.UserLightFile(0));
        m_keyboard.Model().ClearLog();
        EXPECT_EQ(model.PaintKeyInMode(c.button, c.bank, colour), c.result) << c.key;
        // A refused paint must leave no trace: no command at all, not even a begin, and the same
        // file content. The optional also covers a file that does not exist before or after.
        if (c.position < 0) {
            EXPECT_TRUE(m_keyboard.Model().Log().empty()) << c.key;
            EXPECT_EQ(platform::ReadWholeFile(m_paths.UserLightFile(0)), fileBefore) << c.key;
            continue;
        }
        ASSERT_EQ(Count(CommandCode::WriteKeyColors), 1u) << c.key;
        const std::vector<uint8_t> bank =
            m_keyboard.Model().Dump({vkbd::AreaKind::Colours, static_cast<unsigned>(c.bank), -1});
        // Three bytes per position: Fn at 105 is read from bytes 315 to 317 of the chosen bank,
        // and the file entry uses the plain position as its key.
        const auto at = static_cast<std::size_t>(c.position) * 3;
        EXPECT_EQ(std::vector<uint8_t>(bank.begin() + at, bank.begin() + at + 3),
                  (std::vector<uint8_t>{10, 20, 30}))
            << c.key;
        EXPECT_EQ(platform::ReadProfileString(m_paths.UserLightFile(0), "Mode" + std::to_string(c.bank),
                                              std::to_string(c.position), ""),
                  "10,20,30,0")
            << c.key;
    }
}

// The same button and bank paint in the test above, so here the refusal comes from the mode list
// without 5. An empty log shows that this is decided before any command is sent. With no fixture,
// the link is stopped by hand.
TEST(PaintInModeWithoutMode5, PaintsNothing)
{
    device::VirtualKeyboard keyboard(WithModes({1, 2, 3}));
    device::DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), device::LINK_OK);
    LightingModel model(profiles::UserPaths::Under(fs::temp_directory_path() / "paint-no-mode5", {}));
    model.SetLink(&link);
    ASSERT_EQ(model.ReadLighting(0), 0);
    keyboard.Model().ClearLog();
    EXPECT_EQ(model.PaintKeyInMode(1058, 0, 0x123456), PaintResult::NotPainted);
    EXPECT_TRUE(keyboard.Model().Log().empty());
    link.Stop();
}

} // namespace
} // namespace tarvelon::lighting
