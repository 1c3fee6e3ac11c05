// The lighting panel as data: the variables that describe the selected
// slot's lighting, and the state of every panel control computed from them.
// The view draws a PanelState and nothing else.
#pragma once

#include "ids/MainWindowIds.h"
#include "lighting/LightingRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvelon::lighting {

// The panel's controls by name.
using enum ids::LightingPanelId;
using ids::kLightColourLabels;
using ids::kLightColourLists;
using ids::kReportRateButtons;

inline constexpr int kSliderMax = 4;

// The selected slot's lighting as the panel knows it.
struct PanelVars
{
    ModeList modes{};
    int modeCode = 0;
    int brightness = 0;
    int speed = 0;
    int direction = 0;
    bool colourful = false;
    uint32_t effectColour = 0;
    std::array<uint8_t, 7> colourIndexes{}; // record bytes 4-10
    int reportRate = 0;
    int colourChoice = 0;
    int userModeIndex = 0;
    bool perKeyMode = false;

    int LightColour(int group) const { return colourIndexes[static_cast<std::size_t>(group)]; } // 0-5
    int StaticColourIndex() const { return colourIndexes[6]; }
};

// Takes the selected slot's record into the variables (the flag is kept).
void LoadRecord(PanelVars& vars, const Record& record);

// The mode list control's entries: the listed codes in order, without the zeros.
std::vector<uint8_t> ModeSlots(const ModeList& modes);
// The first position of code, -1 when it is not listed.
int PositionOfCode(const ModeList& modes, int code);
// The code at a position, 0 when there is none.
int CodeAtPosition(const ModeList& modes, int position);
bool ListsCode(const ModeList& modes, int code);
// The list entry that stands for the stored mode: 2 and 4 share their
// entries with 6 and 7 by direction.
int ListedCodeOf(int modeCode, int direction);

// Why the controls are shown: a mode chosen in the list, a refresh from the
// keyboard, or the lighting switch turned on. They differ in two details.
enum class ShowReason { ModeChoice, Refresh, SwitchOn };

struct ControlState
{
    bool shown = false;
    int value = 0;       // slider position, list selection, 1 = pressed, or a colour
    std::string picture; // image file of the skin folder; empty: unchanged
};

struct PanelState
{
    std::vector<uint8_t> modeCodes; // the mode list's entries
    std::map<int, ControlState> controls;

    const ControlState& At(int id) const { return controls.at(id); }
};

// What every lighting control shows. shownCode is the code whose controls are
// shown (the chosen list entry after a mode choice, else the stored mode);
// listPosition the mode list's selection.
PanelState ComputePanel(const PanelVars& vars, int shownCode, int listPosition, ShowReason reason);

// The panel after a refresh from the keyboard.
PanelState RefreshLightingPanel(const PanelVars& vars);

// The slider picture of a position: "0.bmp"-"4.bmp" for brightness, "5.bmp"-"9.bmp" for speed.
std::string SliderPicture(int slider, int position);
int ClampSlider(int value);

} // namespace tarvelon::lighting
