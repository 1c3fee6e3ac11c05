// The panel as a function of its variables: what each control shows for a
// record, without a keyboard.
#include "lighting/LightingPanel.h"

#include "lighting/ColourTables.h"
#include "session/GridButtons.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace tarvelon::lighting {
namespace {

// The array starts zeroed and the places left over stay 0, which the panel treats as empty
// entries. The copy has no bounds check, so callers must give no more codes than ModeList holds.
ModeList Modes(std::initializer_list<uint8_t> codes)
{
    ModeList modes{};
    std::copy(codes.begin(), codes.end(), modes.begin());
    return modes;
}

// Ids come out in the order of the controls container, and the tests compare them with ascending
// lists.
std::vector<int> Shown(const PanelState& state)
{
    std::vector<int> ids;
    for (const auto& [id, control] : state.controls) {
        if (control.shown)
            ids.push_back(id);
    }
    return ids;
}

// Keep this in ascending id order: the first test below compares it directly, without sorting.
const std::vector<int> kAlwaysShown{kReportRate1, kLightingSwitch, kReportRate2,    kReportRate3,
                                    kReportRate4, kSwitchLabel,    kReportRateLabel};

// The per-key flag is left at its default, clear. Code 40 is not in the mode list, so the result
// may not depend on the mode being known or listed.
TEST(LightingPanel, FlagClearShowsOnlySwitchAndReportRateWhateverTheMode)
{
    for (int code : {1, 3, 5, 10, 16, 17, 18, 40}) {
        PanelVars vars;
        vars.modes = Modes({1, 3, 5, 10, 16, 17, 18});
        vars.modeCode = code;
        EXPECT_EQ(Shown(RefreshLightingPanel(vars)), kAlwaysShown) << "code " << code;
    }
}

struct ShownCase
{
    int code;
    // The same mode can show different controls depending on what caused the update, so a case is
    // a pair of code and reason.
    ShowReason reason;
    std::vector<int> extra; // beside the mode list, brightness and the always shown
};

// Two modes depend on the reason. Mode 3 shows the colour label after a mode choice but not after
// switching on. Mode 15 shows only the speed controls after a mode choice, but the same set as
// mode 10 on a refresh.
TEST(LightingPanel, EachModeShowsItsControls)
{
    const std::vector<ShownCase> cases{
        {1, ShowReason::Refresh, {kSpeedLabel, kSpeedSlider}},
        {3, ShowReason::ModeChoice, {kColourLabel16, kStaticColourList}},
        {3, ShowReason::SwitchOn, {kStaticColourList}},
        {5,
         ShowReason::ModeChoice,
         {kLightColourLabel1, kLightColourLabel2, kLightColourLabel3, kLightColourLabel4, kLightColourLabel5,
          kLightColourLabel6, kLightColourList1, kLightColourList2, kLightColourList3, kLightColourList4,
          kLightColourList5, kLightColourList6}},
        {10,
         ShowReason::ModeChoice,
         {kColourLabel10, kColourButton10, kColourful10, kSpeedLabel, kColourfulLabel10}},
        {15, ShowReason::ModeChoice, {kSpeedLabel, kSpeedSlider}},
        {15,
         ShowReason::Refresh,
         {kColourLabel10, kColourButton10, kColourful10, kSpeedLabel, kColourfulLabel10}},
        {16, ShowReason::ModeChoice, {kColourLabel16, kColourButton16, kColourful16, kColourfulLabel16}},
        {17, ShowReason::ModeChoice, {kChoiceRed, kChoiceYellow, kChoiceGreen, kChoiceBlue}},
        {18, ShowReason::ModeChoice, {kDirectionLabel, kDirectionOut, kDirectionIn}},
    };
    for (const ShownCase& c : cases) {
        PanelVars vars;
        vars.perKeyMode = true;
        vars.modes = Modes({1, 3, 5, 10, 15, 16, 17, 18});
        std::vector<int> expected = kAlwaysShown;
        expected.insert(expected.end(), {kModeList, kBrightnessLabel, kBrightnessSlider});
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        // The table leaves the speed slider out of the mode 10 set, so it is added here for each
        // case that uses that set. Mode 15 after a mode choice already lists it.
        if (c.code == 10 || (c.code == 15 && c.reason == ShowReason::Refresh))
            expected.push_back(kSpeedSlider);
        std::sort(expected.begin(), expected.end());
        // The code is passed as an argument while vars.modeCode keeps its default, so the result
        // must follow the argument.
        EXPECT_EQ(Shown(ComputePanel(vars, c.code, 0, c.reason)), expected) << "code " << c.code;
    }
}

// Code 8 is listed by the keyboard but has no controls. The mode list stays so that the user can
// pick another mode; even the brightness slider is hidden.
TEST(LightingPanel, UnknownCodeKeepsOnlyTheModeListReachable)
{
    PanelVars vars;
    vars.perKeyMode = true;
    vars.modes = Modes({1, 8});
    vars.modeCode = 8;
    std::vector<int> expected = kAlwaysShown;
    expected.push_back(kModeList);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Shown(RefreshLightingPanel(vars)), expected);
}

// Several bytes are out of range on purpose. Brightness 9 is clamped to 4 and report rate 7
// selects the last button, but colour choice 9 falls back to the first picture, red. Speed 1 shows
// as 4 - 1 = 3. perKeyMode is not set, so values are filled in for hidden controls too.
TEST(LightingPanel, ValuesFollowTheRecord)
{
    Record record{};
    record[kMode] = 2;
    record[kDirection] = 255;
    record[kSpeed] = 1;
    record[kBrightness] = 9;
    record[kReportRate] = 7;
    record[kColourChoice] = 9;
    PanelVars vars;
    vars.modes = Modes({1, 2, 6});
    LoadRecord(vars, record);
    const PanelState state = RefreshLightingPanel(vars);

    EXPECT_EQ(state.At(kModeList).value, 2) << "code 2 with direction 255 is the entry of 6";
    EXPECT_EQ(state.At(kSpeedSlider).value, 3);
    EXPECT_EQ(state.At(kSpeedSlider).picture, "8.bmp");
    EXPECT_EQ(state.At(kBrightnessSlider).value, 4) << "out of range goes to the nearest end";
    EXPECT_EQ(state.At(kBrightnessSlider).picture, "4.bmp");
    EXPECT_EQ(state.At(kReportRate4).value, 1);
    EXPECT_EQ(state.At(kReportRate1).value, 0);
    EXPECT_EQ(state.At(kChoiceRed).picture, "hongok.bmp") << "colour choice 9 shows red";
    EXPECT_EQ(state.At(kChoiceBlue).picture, "lan.bmp");
    EXPECT_EQ(state.At(kDirectionOut).picture, "kuosandown.bmp");
    EXPECT_EQ(state.At(kDirectionIn).picture, "julong.bmp");
}

// Skipping the 0 puts code 5 at position 3. The two lookups fail differently: a missing code gives
// -1, a position past the end gives code 0.
TEST(LightingPanel, ModeSlotTableSkipsEmptyEntries)
{
    const ModeList modes = Modes({1, 2, 3, 0, 5});
    EXPECT_EQ(ModeSlots(modes), (std::vector<uint8_t>{1, 2, 3, 5}));
    EXPECT_EQ(PositionOfCode(modes, 5), 3);
    EXPECT_EQ(PositionOfCode(modes, 4), -1);
    EXPECT_EQ(CodeAtPosition(modes, 3), 5);
    EXPECT_EQ(CodeAtPosition(modes, 4), 0);
    // Stored mode 4 works the other way round from mode 2: direction 0 makes it the entry of 7 and
    // 255 leaves it as 4, whereas 255 is what turns a stored 2 into 6.
    EXPECT_EQ(ListedCodeOf(4, 0), 7);
    EXPECT_EQ(ListedCodeOf(4, 255), 4);
}

// Non-digits are dropped before the number is read, so 1a2 becomes 12. The eleven-digit case does
// not fit in 32 bits and must still give 255 instead of wrapping round. An empty box stays empty
// and does not become 0.
TEST(LightingPanel, NumberBoxesKeepDigitsUpTo255)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"300", "255"}, {"200", "200"},         {"", ""},      {"255", "255"}, {"0", "0"},
        {"007", "7"},   {"99999999999", "255"}, {"1a2", "12"},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(ClampColourText(typed), kept) << typed;
}

// The table index follows the order of the buttons, with the G keys from index 104, while the
// position is the key's place in the colour bank. The two are unrelated: Fn has position 105, and
// key 0x15C has 199.
TEST(LightingPanel, ColourPositionsFollowTheGridOrder)
{
    for (std::size_t i = 0; i < session::kGridButtons.size(); ++i)
        EXPECT_EQ(kKeyColourPositions[i].button, session::kGridButtons[i].id) << i;
    for (std::size_t i = 0; i < session::kGKeyButtons.size(); ++i)
        EXPECT_EQ(kKeyColourPositions[104 + i].button, session::kGKeyButtons[i]);
    EXPECT_EQ(ColourPositionOf(ids::ID_FN), 105);
    EXPECT_EQ(ColourPositionOf(ids::GridButtonOfKey(0x15C)), 199);
    for (int id : session::kFlipOnlyButtons)
        EXPECT_EQ(ColourPositionOf(id), kNoKeyPosition) << id << " stands for no key";
}

} // namespace
} // namespace tarvelon::lighting
