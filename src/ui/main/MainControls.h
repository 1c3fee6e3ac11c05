// The controls of the main dialog, by the program's control ids.
#pragma once

#include "ids/MainWindowIds.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarvelon::ui {

using namespace ids;

enum class ControlKind : uint8_t {
    Button,       // a picture button with the main window's faces
    Sprite,       // an arrow picture cut from Arrow.jpg
    Edit,         // a number box, placed only
    Busy,         // the busy indicator picture
    Label,        // a text of the lighting panel
    Picture,      // a clickable picture of the lighting panel
    ComboBox,     // a drop-down list
    ColourList,   // a drop-down list of colour swatches
    Slider,       // a bitmap slider that reports UM_SLIDER
    ColourButton, // a colour picker with the 40-colour palette
};

// How a button's caption is set up.
enum class ControlFont : uint8_t {
    None,           // no caption of its own
    Caption,        // a language text on a command button
    ProfileManager, // the slanted bold caption of the profile manager button
    Version,        // the version label
};

struct MainControl
{
    int id = 0;
    ControlKind kind = ControlKind::Button;
    const char* skinKey = nullptr; // section "BUTTONINFO"; nullptr: no skin key
    bool shown = true;
    bool enabled = true;
    ControlFont font = ControlFont::None;
    const char* lightText = nullptr; // key of its text in section "LIGHT"
};

// Every control of the main dialog, in creation order: the fixed controls,
// the lighting panel, then the G keys, the key grid and the grid's extra buttons.
std::span<const MainControl> MainControls();
const MainControl* FindMainControl(int id);

// "KEY_%03X" with the record index of the key.
std::string GridSkinKey(uint16_t keyIndex);

} // namespace tarvelon::ui
