/*
 * Turns a slot's raw lighting record into the visibility, value and picture of the panel's
 * controls, without drawing or talking to the keyboard. LoadRecord decodes the bytes into
 * PanelVars, RefreshLightingPanel translates the stored mode into a list position, and
 * ComputePanel builds a fresh PanelState from both, calling ShowGroup last to reveal the controls
 * of one mode group. LoadRecord leaves modes and perKeyMode alone, so the caller has to set these
 * as well before computing a panel. The functions keep no state between calls.
 */
#include "lighting/LightingPanel.h"

#include "lighting/ColourTables.h"
#include "lighting/ModeTable.h"

#include <algorithm>

namespace tarvelon::lighting {

namespace {

// Every control the panel hides or shows.
constexpr std::array<int, 41> kPanelControls{
    kModeList,          kReportRate1,       kDirectionLabel,    kDirectionOut,      kDirectionIn,
    kColourLabel16,     kColourButton16,    kColourLabel10,     kColourButton10,    kColourful10,
    kSpeedLabel,        kLightingSwitch,    kReportRate2,       kReportRate3,       kReportRate4,
    kSwitchLabel,       kBrightnessLabel,   kColourfulLabel10,  kColourful16,       kColourfulLabel16,
    kBrightnessSlider,  kSpeedSlider,       kUserModeList,      kReportRateLabel,   kStaticColourList,
    kLightColourList1,  kLightColourList2,  kLightColourList3,  kLightColourList4,  kLightColourList5,
    kLightColourList6,  kLightColourLabel1, kLightColourLabel2, kLightColourLabel3, kLightColourLabel4,
    kLightColourLabel5, kLightColourLabel6, kChoiceRed,         kChoiceYellow,      kChoiceGreen,
    kChoiceBlue,
};

// Only turns shown on and never off: it relies on ComputePanel having reset the controls to
// hidden, so that nothing of another group stays visible. Values and pictures are not touched
// here.
void ShowGroup(PanelState& state, ModeGroup group, ShowReason reason)
{
    auto show = [&state](std::initializer_list<int> ids) {
        for (int id : ids)
            state.controls[id].shown = true;
    };
    switch (group) {
    case ModeGroup::None:
        break;
    case ModeGroup::ColourList:
        // Turning the switch on shows list A without its label.
        if (reason != ShowReason::SwitchOn)
            show({kColourLabel16});
        show({kStaticColourList});
        break;
    case ModeGroup::LightColours:
        // Lists and labels are paired by index, so the two arrays must keep the same order and
        // length.
        for (std::size_t i = 0; i < kLightColourLists.size(); ++i)
            show({kLightColourLists[i], kLightColourLabels[i]});
        break;
    case ModeGroup::EffectColour:
        show({kColourLabel10, kColourButton10, kColourfulLabel10, kColourful10});
        break;
    case ModeGroup::FreeColour:
        show({kColourLabel16, kColourButton16, kColourful16, kColourfulLabel16});
        break;
    case ModeGroup::ColourChoice:
        for (const ChoicePicture& picture : kColourChoicePictures)
            show({picture.id});
        break;
    case ModeGroup::Direction:
        show({kDirectionLabel, kDirectionOut, kDirectionIn});
        break;
    }
}

} // namespace

void LoadRecord(PanelVars& vars, const Record& record)
{
    vars.modeCode = record[kMode];
    vars.brightness = record[kBrightness];
    vars.speed = record[kSpeed];
    vars.direction = record[kDirection];
    vars.colourful = record[kColourful] != 0;
    vars.effectColour =
        PackColor(record[kEffectColour], record[kEffectColour + 1], record[kEffectColour + 2]);
    // Bytes 4-10 are read a second time here, as colour indexes: byte 4 is also the colourful flag
    // and bytes 5-7 the effect colour. Which reading counts depends on the mode, so both are kept.
    // With 2, 5, 1 in bytes 4-6, colourful is true and light colours 1-3 are 2, 5 and 1.
    std::copy_n(record.begin() + kColourful, vars.colourIndexes.size(), vars.colourIndexes.begin());
    // The explicit int is needed because std::min cannot deduce one type from a byte and an int
    // literal. A stored 9 becomes 3.
    vars.reportRate = std::min<int>(record[kReportRate], 3);
    // An unknown colour choice shows red chosen.
    vars.colourChoice = record[kColourChoice] > 3 ? 0 : record[kColourChoice];
    // A byte naming none of the four banks would send paint to memory the keyboard does not have.
    vars.userModeIndex = record[kUserModeIndex] < kUserLightModes ? record[kUserModeIndex] : 0;
}

std::vector<uint8_t> ModeSlots(const ModeList& modes)
{
    std::vector<uint8_t> slots;
    for (uint8_t code : modes) {
        if (code != 0)
            slots.push_back(code);
    }
    return slots;
}

// Counts as ModeSlots packs the list, so the result is an index into the list control and not into
// the raw array: with 1, 0, 3 listed, code 3 is at position 1. Code 0 gives -1, since zeros are
// skipped before the comparison.
int PositionOfCode(const ModeList& modes, int code)
{
    int position = 0;
    for (uint8_t listed : modes) {
        if (listed == 0)
            continue;
        if (listed == code)
            return position;
        ++position;
    }
    return -1;
}

int CodeAtPosition(const ModeList& modes, int position)
{
    const std::vector<uint8_t> slots = ModeSlots(modes);
    // Also catches the -1 that PositionOfCode returns. Zero can stand for "none" because ModeSlots
    // drops zeros.
    if (position < 0 || position >= static_cast<int>(slots.size()))
        return 0;
    return slots[static_cast<std::size_t>(position)];
}

bool ListsCode(const ModeList& modes, int code)
{
    // Zero is ruled out first, or an unused entry of the list would match it.
    return code != 0 && std::find(modes.begin(), modes.end(), code) != modes.end();
}

// The two modes fall back differently: 2 becomes 6 only at direction 255, 4 becomes 7 only at
// direction 0. A direction of 100 leaves both as they are.
int ListedCodeOf(int modeCode, int direction)
{
    if (modeCode == 2)
        return direction == 255 ? 6 : 2;
    if (modeCode == 4)
        return direction == 0 ? 7 : 4;
    return modeCode;
}

int ClampSlider(int value)
{
    return std::clamp(value, 0, kSliderMax);
}

std::string SliderPicture(int slider, int position)
{
    // The speed pictures are numbered after the five brightness ones: position 2 gives "2.bmp" for
    // brightness and "7.bmp" for speed.
    const int first = slider == kSpeedSlider ? 5 : 0;
    return std::to_string(first + ClampSlider(position)) + ".bmp";
}

PanelState ComputePanel(const PanelVars& vars, int shownCode, int listPosition, ShowReason reason)
{
    PanelState state;
    state.modeCodes = ModeSlots(vars.modes);
    auto& c = state.controls;
    // Hidden controls get an entry too, because PanelState::At throws for an id that is not in the
    // map.
    for (int id : kPanelControls)
        c[id] = ControlState{};

    // The switch, its label and the report rate are always there.
    c[kLightingSwitch] = {true, vars.perKeyMode ? 1 : 0, vars.perKeyMode ? "dengdown.bmp" : "dengup.bmp"};
    c[kSwitchLabel].shown = true;
    c[kReportRateLabel].shown = true;
    const int rate = std::clamp(vars.reportRate, 0, 3);
    for (std::size_t i = 0; i < kReportRateButtons.size(); ++i)
        c[kReportRateButtons[i]] = {true, static_cast<int>(i) == rate ? 1 : 0, {}};

    c[kModeList].value = listPosition;
    const int brightness = ClampSlider(vars.brightness);
    c[kBrightnessSlider].value = brightness;
    c[kBrightnessSlider].picture = SliderPicture(kBrightnessSlider, brightness);
    // The slider runs against the stored value: speed 1 gives position 3 and "8.bmp". Clamping
    // comes after the subtraction, so a stored 200 gives -196 and then position 0.
    const int speedPosition = ClampSlider(kSliderMax - vars.speed);
    c[kSpeedSlider].value = speedPosition;
    c[kSpeedSlider].picture = SliderPicture(kSpeedSlider, speedPosition);
    // Any direction other than 255 counts as inward, so exactly one of the two buttons is pressed.
    const bool outward = vars.direction == 255;
    c[kDirectionOut].picture = outward ? "kuosandown.bmp" : "kuosan.bmp";
    c[kDirectionOut].value = outward ? 1 : 0;
    c[kDirectionIn].picture = outward ? "julong.bmp" : "julongdown.bmp";
    c[kDirectionIn].value = outward ? 0 : 1;
    const auto colour = static_cast<int>(vars.effectColour);
    c[kColourButton10].value = colour;
    c[kColourButton16].value = colour;
    const char* colourful = vars.colourful ? "sjsdown.bmp" : "sjsup.bmp";
    c[kColourful10].picture = colourful;
    c[kColourful16].picture = colourful;
    c[kColourful10].value = vars.colourful ? 1 : 0;
    c[kColourful16].value = vars.colourful ? 1 : 0;
    const int choice = vars.colourChoice > 3 || vars.colourChoice < 0 ? 0 : vars.colourChoice;
    for (std::size_t i = 0; i < kColourChoicePictures.size(); ++i) {
        const ChoicePicture& picture = kColourChoicePictures[i];
        c[picture.id].picture = static_cast<int>(i) == choice ? picture.chosen : picture.plain;
        c[picture.id].value = static_cast<int>(i) == choice ? 1 : 0;
    }
    c[kStaticColourList].value = vars.StaticColourIndex();
    c[kUserModeList].value = vars.userModeIndex;
    // With perKeyMode off the lists go back to entry 0, while the indexes in vars stay as loaded.
    for (std::size_t i = 0; i < kLightColourLists.size(); ++i)
        c[kLightColourLists[i]].value = vars.perKeyMode ? vars.LightColour(static_cast<int>(i)) : 0;

    // Values and pictures are complete at this point, even for controls that stay hidden. From
    // here on the code only decides what else is shown, and each early return leaves a usable
    // panel.
    if (!vars.perKeyMode)
        return state;
    // The list stays reachable whatever the code, so an unknown mode can be left.
    c[kModeList].shown = true;
    const std::optional<ModeSpec> mode = FindMode(shownCode);
    if (!mode)
        return state;
    c[kBrightnessLabel].shown = true;
    c[kBrightnessSlider].shown = true;
    if (mode->speedSlider) {
        c[kSpeedLabel].shown = true;
        c[kSpeedSlider].shown = true;
    }
    // After a refresh mode 15 shows the colour of mode 10.
    const ModeGroup group =
        reason == ShowReason::Refresh && shownCode == 15 ? ModeGroup::EffectColour : mode->group;
    ShowGroup(state, group, reason);
    return state;
}

PanelState RefreshLightingPanel(const PanelVars& vars)
{
    // The list selection follows the translated code, but the controls follow the stored one. Mode
    // 2 with direction 255 selects entry 6 while ComputePanel looks up mode 2.
    const int listed = ListedCodeOf(vars.modeCode, vars.direction);
    return ComputePanel(vars, vars.modeCode, PositionOfCode(vars.modes, listed), ShowReason::Refresh);
}

} // namespace tarvelon::lighting
