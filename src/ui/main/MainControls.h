// The controls of the main dialog, by the program's control ids.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvelon::ui {

// Control ids the main window routes itself.
enum MainControlId : int {
    IDOK = 1,
    IDCANCEL = 2,
    ID_PROFILE_MANAGER = 1005,
    ID_APPLY = 1006,
    ID_MACRO_EDIT = 1007,
    ID_TEST = 1008,
    ID_DYNAMIC_MENU = 1009,
    ID_WEB_HIDDEN = 1121,
    ID_HELP = 1122,
    ID_MINIMIZE = 1123,
    ID_CLOSE = 1124,
    ID_LOCK_CAPS = 1125,
    ID_LOCK_NUM = 1126,
    ID_LOCK_SCROLL = 1127,
    ID_LOCK_BANK = 1128,
    ID_FLIP_0 = 1129,
    ID_FLIP_1 = 1130,
    ID_FLIP_2 = 1131,
    ID_LEFT_ARROW = 1132,
    ID_RIGHT_ARROW = 1133,
    ID_VERSION = 1134,
    ID_PROFILE_1 = 1135,
    ID_PROFILE_2 = 1136,
    ID_PROFILE_3 = 1137,
    ID_PROFILE_DEFAULT = 1138,
    ID_BUTTON_MENU = 1139,
    ID_SWITCH = 1144,
    ID_MODE_LIST = 1146,
    ID_REPORT_1 = 1147,
    ID_REPORT_2 = 1168,
    ID_REPORT_3 = 1169,
    ID_REPORT_4 = 1170,
    ID_FN = 1174,
    ID_BUSY = 1177,
    ID_COLOR_R = 1208,
    ID_COLOR_G = 1209,
    ID_COLOR_B = 1210,
    ID_WEB_1 = 1219,
    ID_WEB_2 = 1220,
    ID_WEB_3 = 1221,
};

// Menu and window commands.
enum MainCommand : int {
    ID_SYSTEM_ABOUT = 16,
    ID_TRAY_OPEN = 32771,
    ID_TRAY_ABOUT = 32773,
    ID_TRAY_EXIT = 32774,
    ID_MENU_RESTORE = 32776,
    ID_MENU_BACKUP = 32777,
    ID_EXIT_NO_MENU = 32779,
    ID_UPDATE_DIALOG = 32780,
    ID_LANGUAGE_REFRESH = 32784,
    ID_AUTOSWITCH_DIALOG = 9010, // profile menu: Automatic switching...
};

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
    ProfileManager, // the slanted bold caption of 1005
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
