// The keyboard as an OpenRGB controller: every key with a colour position is
// one LED, in its place of the matrix and with OpenRGB's name for it; Direct
// and the listed effects with the controls the panel gives them; and a mode
// update turned into the lighting change the panel's words make.
#include "openrgb/KeyboardController.h"

#include "ids/MainWindowIds.h"
#include "lighting/ColourTables.h"
#include "lighting/LightingPanel.h"

#include <set>
#include <string_view>

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

using lighting::Record;

// Puts the codes at the front of the mode list in the order given; the remaining slots keep their
// defaults. The count is not checked, so pass no more codes than the list has slots.
KeyboardState Keyboard(std::initializer_list<uint8_t> codes, Record record = {})
{
    KeyboardState state;
    std::size_t i = 0;
    for (uint8_t code : codes)
        state.modes[i++] = code;
    state.record = record;
    return state;
}

// Returns the LED count when no LED has the name. The matrix test uses this both ways: it asserts
// a smaller index for keys that must exist and equality for one that must not.
std::size_t LedNamed(const Controller& controller, std::string_view name)
{
    for (std::size_t i = 0; i < controller.leds.size(); ++i) {
        if (controller.leds[i].name == name)
            return i;
    }
    return controller.leds.size();
}

TEST(OpenRgbKeyboard, EveryKeyWithAColourPositionIsOneLed)
{
    // Multisets ignore the order but keep repeats, so a position served by two LEDs fails the
    // comparison just as a missing one does.
    std::multiset<int> ledPositions;
    for (std::size_t i = 0; i < KeyboardLeds().size(); ++i)
        ledPositions.insert(LedColourPosition(i));
    std::multiset<int> keyPositions;
    for (const lighting::KeyColourPosition& key : lighting::kKeyColourPositions) {
        // A position at or beyond kColourPositions means that the key has no colour of its own, so
        // no LED is expected for it.
        if (key.position < lighting::kColourPositions)
            keyPositions.insert(key.position);
    }
    EXPECT_EQ(ledPositions, keyPositions);
}

TEST(OpenRgbKeyboard, MatrixHoldsEachLedOnceWhereItSits)
{
    const Controller c = DescribeKeyboard(Keyboard({1}));
    ASSERT_EQ(c.zone.matrix.size(), std::size_t{kKeyboardRows * kKeyboardColumns});
    // Three checks work together: every index is in range, none comes twice, and there are as many
    // as LEDs. So each LED sits in exactly one cell.
    std::set<uint32_t> seen;
    for (uint32_t cell : c.zone.matrix) {
        if (cell != kEmptyCell) {
            EXPECT_LT(cell, c.leds.size());
            EXPECT_TRUE(seen.insert(cell).second) << "LED " << cell << " twice";
        }
    }
    EXPECT_EQ(seen.size(), c.leds.size());
    EXPECT_EQ(c.colours.size(), c.leds.size());

    struct Place
    {
        std::string_view name;
        uint16_t key; // 0: a button of its own
        int button;
        uint32_t row, column;
    };
    const Place places[] = {
        {"Key: Escape", 0x001, 0, 0, 0},
        {"Key: F12", 0x058, 0, 0, 13},
        {"Key: A", 0x01E, 0, 3, 1},
        {"Key: Left Shift", 0x02A, 0, 4, 0},
        {"Key: Number Pad 5", 0x04C, 0, 3, 19},
        {"Key: Number Pad Enter", 0x11C, 0, 4, 21},
        {"Key: \\ (ANSI)", 0x02B, 0, 2, 13},
        {"Key: Up Arrow", 0x148, 0, 4, 16},
        {"Key: Num Lock", 0x145, 0, 1, 18},
        {"Key: Pause/Break", 0x045, 0, 0, 17},
        {"Key: Right Fn", 0, ids::ID_FN, 5, 11},
        {"Key: G2", 0, ids::ID_G2, 4, 15},
    };
    for (const Place& place : places) {
        const std::size_t led = LedNamed(c, place.name);
        ASSERT_LT(led, c.leds.size()) << place.name;
        // A nonzero key code is turned into its grid button; entries with code 0 name the button
        // directly.
        const int button = place.key ? ids::GridButtonOfKey(place.key) : place.button;
        EXPECT_EQ(c.leds[led].value, static_cast<uint32_t>(lighting::ColourPositionOf(button))) << place.name;
        // Cells are stored row by row: "Key: A" in row 3, column 1 is cell 3 * kKeyboardColumns +
        // 1.
        EXPECT_EQ(c.zone.matrix[place.row * kKeyboardColumns + place.column], led) << place.name;
    }
    EXPECT_EQ(LedNamed(c, "Key: Right Windows"), c.leds.size()) << "it has no colour position";
}

TEST(OpenRgbKeyboard, DirectFirstThenTheListedEffectsWithTheirControls)
{
    // These bytes come back below as the current values of Reactive. The colour is stored red
    // first, so 11, 22, 33 is reported as 0x332211.
    Record record{};
    record[lighting::kBrightness] = 3;
    record[lighting::kSpeed] = 1;
    record[lighting::kEffectColour] = 0x11;
    record[lighting::kEffectColour + 1] = 0x22;
    record[lighting::kEffectColour + 2] = 0x33;
    // 8 is listed but the program cannot drive it.
    const Controller c = DescribeKeyboard(Keyboard({1, 2, 3, 5, 6, 8, 10, 12, 16, 18}, record));
    struct Expect
    {
        std::string_view name;
        int32_t value;
        uint32_t flags;
    };
    const uint32_t effect = kHasBrightness | kAutomaticSave;
    // The full set for an effect whose colour can be chosen. Key Glow takes the same set without
    // speed.
    const uint32_t coloured = effect | kHasSpeed | kHasModeSpecificColour | kHasRandomColour;
    const Expect expected[] = {
        {"Direct", kDirectValue, kHasPerLedColour | kManualSave},
        {"Breathing", 1, effect | kHasSpeed},
        {"Wave", 2, effect | kHasSpeed},
        {"Static", 3, effect},
        {"Custom", 5, effect},
        {"Wave (Reverse)", 6, effect | kHasSpeed},
        {"Reactive", 10, coloured},
        {"Raindrops", 12, effect | kHasSpeed},
        {"Key Glow", 16, coloured & ~kHasSpeed},
        {"Pulse", 18, effect | kHasDirectionLR},
    };
    // Ten codes go in, 8 drops out and Direct is added in front, which makes ten modes again.
    ASSERT_EQ(c.modes.size(), std::size(expected));
    for (std::size_t i = 0; i < c.modes.size(); ++i) {
        EXPECT_EQ(c.modes[i].name, expected[i].name);
        EXPECT_EQ(c.modes[i].value, expected[i].value) << expected[i].name;
        EXPECT_EQ(c.modes[i].flags, expected[i].flags) << expected[i].name;
    }
    // Direct is 0 and codes 1, 2, 3, 5 and 6 take the next five places, so code 10 is at index 6.
    const Mode& reactive = c.modes[6];
    EXPECT_EQ(reactive.brightnessMax, 4u);
    // The range runs backwards: 4 is slow and 0 is fast. The minimum is therefore larger than the
    // maximum, and code that uses the range must not assume the usual order.
    EXPECT_EQ(reactive.speedMin, 4u) << "the slow end";
    EXPECT_EQ(reactive.speedMax, 0u);
    EXPECT_EQ(reactive.speed, 1u);
    EXPECT_EQ(reactive.brightness, 3u);
    EXPECT_EQ(reactive.colourMode, kColourModeSpecific);
    EXPECT_EQ(reactive.colours, std::vector<uint32_t>{0x332211});
    EXPECT_TRUE(c.modes[3].colours.empty()) << "a mode without colour flags carries no colours";
}

TEST(OpenRgbKeyboard, ActiveModeFollowsTheRecordOrDirect)
{
    Record record{};
    // The record holds the code of plain Wave. The direction byte 255 is what makes the active
    // mode the reverse one, listed under code 6.
    record[lighting::kMode] = 2;
    record[lighting::kDirection] = 255;
    KeyboardState state = Keyboard({1, 2, 6}, record);
    EXPECT_EQ(
        DescribeKeyboard(state).modes[static_cast<std::size_t>(DescribeKeyboard(state).activeMode)].name,
        "Wave (Reverse)");
    // The flag outranks the record, which still says Wave. Index 0 is right for any list because
    // Direct is put first.
    state.direct = true;
    EXPECT_EQ(DescribeKeyboard(state).activeMode, 0);
}

// An empty optional stands for a control the client leaves alone; the matching word list then has
// no word for it.
ModeUpdate Update(std::optional<uint32_t> speed, std::optional<uint32_t> brightness,
                  std::optional<uint32_t> direction, uint32_t colourMode, std::vector<uint32_t> colours = {})
{
    ModeUpdate update;
    update.speed = speed;
    update.brightness = brightness;
    update.direction = direction;
    update.colourMode = colourMode;
    update.colours = std::move(colours);
    return update;
}

// Each update is compared with the panel's words for the same wish by planning both and comparing
// the resulting fields. The test thus needs no field offsets of its own and follows the panel if
// its plan changes.
TEST(OpenRgbKeyboard, ModeUpdateWritesWhatThePanelsWordsWrite)
{
    const Controller c = DescribeKeyboard(Keyboard({10, 18}));
    struct Case
    {
        std::size_t mode;
        ModeUpdate update;
        std::vector<std::string_view> words;
    };
    // The mode index counts Direct as 0, so 1 is Reactive (code 10) and 2 is Pulse (code 18). The
    // client's 0x332211 equals #112233 in words. A specific colour also turns multicolour off,
    // while a random one turns it on and sends no colour.
    const Case cases[] = {
        {1,
         Update(1, 2, std::nullopt, kColourModeSpecific, {0x332211}),
         {"mode=10", "speed=1", "brightness=2", "colour=#112233", "multicolour=off"}},
        {1,
         Update(std::nullopt, std::nullopt, std::nullopt, kColourModeRandom),
         {"mode=10", "multicolour=on"}},
        {2,
         Update(std::nullopt, 4, kDirectionRight, kColourModeNone),
         {"mode=18", "brightness=4", "direction=out"}},
        {2, Update(std::nullopt, std::nullopt, kDirectionLeft, kColourModeNone), {"mode=18", "direction=in"}},
    };
    // Holds the same codes as the keyboard described above, so both plans look the chosen mode up
    // in a matching list.
    lighting::ModeList modes{};
    modes[0] = 10;
    modes[1] = 18;
    for (const Case& test : cases) {
        const std::optional<lighting::LightingChange> change =
            KeyboardModeChange(c.modes[test.mode], test.update);
        ASSERT_TRUE(change);
        const lighting::ParsedLightingChange words = lighting::ParseLightingChange(test.words);
        ASSERT_TRUE(words.change) << words.error;
        // Both plans start from the same zeroed record, so a difference can come only from the
        // change itself.
        const lighting::LightingPlan ours = lighting::PlanLightingChange(*change, modes, Record{});
        const lighting::LightingPlan panel = lighting::PlanLightingChange(*words.change, modes, Record{});
        ASSERT_TRUE(ours.error.empty()) << ours.error;
        // Asserted rather than expected, because the loop indexes both lists by the length of the
        // first.
        ASSERT_EQ(ours.fields.size(), panel.fields.size()) << test.words.front();
        for (std::size_t i = 0; i < ours.fields.size(); ++i) {
            EXPECT_EQ(ours.fields[i].offset, panel.fields[i].offset);
            EXPECT_EQ(ours.fields[i].bytes, panel.fields[i].bytes);
        }
    }
    EXPECT_FALSE(KeyboardModeChange(c.modes[0], ModeUpdate{})) << "Direct is the program's to show";
}

} // namespace
} // namespace tarvelon::openrgb
