/*
 * Describes the main window's controls as data: id, kind, skin key, font, label text and whether
 * each starts shown and enabled. The fixed controls stand in a constexpr table; the G-keys, the
 * grid keys and the flip-only keys are added from the session's button tables, so their ids are
 * kept in one place. The full list is built at first use, then kept unchanged for the rest of the
 * program. MainControls hands out the whole list and FindMainControl a single entry, both pointing
 * into that one list. Skin keys are plain char pointers, so the text behind them has to live as
 * long as the list does.
 */
#include "ui/main/MainControls.h"

#include "keys/KeyTable.h"
#include "session/GridButtons.h"

#include <array>
#include <cstdio>
#include <vector>

namespace tarvelon::ui {

namespace {

using K = ControlKind;
using F = ControlFont;

// The fixed controls and the lighting panel, shown and enabled as the dialog
// template has them. The lighting panel's parameter controls start hidden:
// the panel shows what the mode needs once the keyboard's lighting is read.
constexpr MainControl kFixedControls[] = {
    {.id = IDOK, .skinKey = "CONTROL_OK", .font = F::Caption},
    {.id = IDCANCEL, .skinKey = "CONTROL_CANCEL", .font = F::Caption},
    {.id = ID_PROFILE_MANAGER, .skinKey = "FUNC_PROFILES", .font = F::ProfileManager},
    {.id = ID_APPLY, .skinKey = "CONTROL2_APPLY", .enabled = false, .font = F::Caption},
    {.id = ID_MACRO_EDIT, .skinKey = "FUNC_MACRO", .font = F::Caption},
    {.id = ID_TEST, .shown = false},
    {.id = ID_DYNAMIC_MENU, .shown = false},
    {.id = ID_WEB_HIDDEN, .skinKey = "VELORA_LINK", .shown = false},
    {.id = ID_HELP, .skinKey = "CONTROL_HELP"},
    {.id = ID_MINIMIZE, .skinKey = "CONTROL_MINIMIZE"},
    {.id = ID_CLOSE, .skinKey = "CONTROL_CLOSE"},
    {.id = ID_LOCK_CAPS, .skinKey = "LOCK_CAPS", .enabled = false},
    {.id = ID_LOCK_NUM, .skinKey = "LOCK_NUM", .enabled = false},
    {.id = ID_LOCK_SCROLL, .skinKey = "LOCK_SCROLL", .enabled = false},
    {.id = ID_LOCK_BANK, .skinKey = "LOCK_AB", .enabled = false},
    {.id = ID_FLIP_0, .skinKey = "FLIP_0", .enabled = false},
    {.id = ID_FLIP_1, .skinKey = "FLIP_1"},
    {.id = ID_FLIP_2, .skinKey = "FLIP_2"},
    {.id = ID_LEFT_ARROW, .kind = K::Sprite, .skinKey = "LEFT_ARROW"},
    {.id = ID_RIGHT_ARROW, .kind = K::Sprite, .skinKey = "RIGHT_ARROW"},
    {.id = ID_VERSION, .skinKey = "VELORA_VER", .enabled = false, .font = F::Version},
    {.id = ID_PROFILE_1, .skinKey = "FUNC_PROFILE1", .font = F::Caption},
    {.id = ID_PROFILE_2, .skinKey = "FUNC_PROFILE2", .font = F::Caption},
    {.id = ID_PROFILE_3, .skinKey = "FUNC_PROFILE3", .font = F::Caption},
    {.id = ID_PROFILE_DEFAULT, .skinKey = "FUNC_DEFAULT", .font = F::Caption},
    {.id = ID_BUTTON_MENU, .skinKey = "CONTROL_MENU"},
    {.id = ID_SWITCH, .skinKey = "FUNC_SWITCH", .shown = false, .font = F::Caption},
    {.id = kReportRate1, .skinKey = "FUNC_REPORT1"},
    {.id = kReportRate2, .skinKey = "FUNC_REPORT2"},
    {.id = kReportRate3, .skinKey = "FUNC_REPORT3"},
    {.id = kReportRate4, .skinKey = "FUNC_REPORT4"},
    {.id = ID_FN, .skinKey = "KEY_FN"},
    {.id = kColourR, .kind = K::Edit, .skinKey = "COLOR_R"},
    {.id = kColourG, .kind = K::Edit, .skinKey = "COLOR_G"},
    {.id = kColourB, .kind = K::Edit, .skinKey = "COLOR_B"},
    {.id = ID_BUSY, .kind = K::Busy, .skinKey = "CONTROL_BUSY", .shown = false},
    {.id = ID_WEB_1, .skinKey = "WEB_1"},
    {.id = ID_WEB_2, .skinKey = "WEB_2"},
    {.id = ID_WEB_3, .skinKey = "WEB_3"},

    // The lighting switch and the mode list.
    {.id = kSwitchLabel, .kind = K::Label, .skinKey = "CONTROL_DengStatic", .lightText = "Deng"},
    {.id = kLightingSwitch, .kind = K::Picture, .skinKey = "CONTROL_DengStaPic"},
    {.id = kModeList, .kind = K::ComboBox, .skinKey = "CONTROL_XGcombox"},
    // Brightness, speed and direction.
    {.id = kBrightnessLabel,
     .kind = K::Label,
     .skinKey = "CONTROL_LightStatic",
     .shown = false,
     .lightText = "Light"},
    {.id = kBrightnessSlider, .kind = K::Slider, .skinKey = "CONTROL_LightSlider", .shown = false},
    {.id = kSpeedLabel,
     .kind = K::Label,
     .skinKey = "CONTROL_SpeedStatic",
     .shown = false,
     .lightText = "Speed"},
    {.id = kSpeedSlider, .kind = K::Slider, .skinKey = "CONTROL_SpeedSlider", .shown = false},
    {.id = kDirectionLabel,
     .kind = K::Label,
     .skinKey = "CONTROL_BLFXStatic",
     .shown = false,
     .lightText = "FX"},
    {.id = kDirectionOut, .kind = K::Picture, .skinKey = "CONTROL_BLFXLStaPic", .shown = false},
    {.id = kDirectionIn, .kind = K::Picture, .skinKey = "CONTROL_BLFXRStaPic", .shown = false},
    // The effect colour of the breathing and reactive modes.
    {.id = kColourLabel16,
     .kind = K::Label,
     .skinKey = "CONTROL_FYYSStatic",
     .shown = false,
     .lightText = "Color"},
    {.id = kColourButton16, .kind = K::ColourButton, .skinKey = "CONTROL_FYYSButton", .shown = false},
    {.id = kColourfulLabel16,
     .kind = K::Label,
     .skinKey = "CONTROL_FYSJSStatic",
     .shown = false,
     .lightText = "DC"},
    {.id = kColourful16, .kind = K::Picture, .skinKey = "CONTROL_FYSJSStaPic", .shown = false},
    {.id = kColourLabel10,
     .kind = K::Label,
     .skinKey = "CONTROL_HXysStatic",
     .shown = false,
     .lightText = "Color"},
    {.id = kColourButton10, .kind = K::ColourButton, .skinKey = "CONTROL_HXysButton", .shown = false},
    {.id = kColourfulLabel10,
     .kind = K::Label,
     .skinKey = "CONTROL_HXsjsStatic",
     .shown = false,
     .lightText = "DC"},
    {.id = kColourful10, .kind = K::Picture, .skinKey = "CONTROL_HXsjsStaPic", .shown = false},
    // Colour list A, and colour list B for the six light groups.
    {.id = kStaticColourList, .kind = K::ColourList, .skinKey = "CONTROL_ColorCombo", .shown = false},
    {.id = kLightColourLabel1,
     .kind = K::Label,
     .skinKey = "CONTROL_UserColorComboStatic1",
     .shown = false,
     .lightText = "UserDeng1"},
    {.id = kLightColourLabel2,
     .kind = K::Label,
     .skinKey = "CONTROL_UserColorComboStatic2",
     .shown = false,
     .lightText = "UserDeng2"},
    {.id = kLightColourLabel3,
     .kind = K::Label,
     .skinKey = "CONTROL_UserColorComboStatic3",
     .shown = false,
     .lightText = "UserDeng3"},
    {.id = kLightColourLabel4,
     .kind = K::Label,
     .skinKey = "CONTROL_UserColorComboStatic4",
     .shown = false,
     .lightText = "UserDeng4"},
    {.id = kLightColourLabel5,
     .kind = K::Label,
     .skinKey = "CONTROL_UserColorComboStatic5",
     .shown = false,
     .lightText = "UserDeng5"},
    {.id = kLightColourLabel6,
     .kind = K::Label,
     .skinKey = "CONTROL_UserColorComboStatic6",
     .shown = false,
     .lightText = "UserDeng6"},
    {.id = kLightColourList1, .kind = K::ColourList, .skinKey = "CONTROL_UserColorCombo1", .shown = false},
    {.id = kLightColourList2, .kind = K::ColourList, .skinKey = "CONTROL_UserColorCombo2", .shown = false},
    {.id = kLightColourList3, .kind = K::ColourList, .skinKey = "CONTROL_UserColorCombo3", .shown = false},
    {.id = kLightColourList4, .kind = K::ColourList, .skinKey = "CONTROL_UserColorCombo4", .shown = false},
    {.id = kLightColourList5, .kind = K::ColourList, .skinKey = "CONTROL_UserColorCombo5", .shown = false},
    {.id = kLightColourList6, .kind = K::ColourList, .skinKey = "CONTROL_UserColorCombo6", .shown = false},
    // The colour choice of the mode with four colour pictures.
    {.id = kChoiceRed, .kind = K::Picture, .skinKey = "CONTROL_HONGPIC", .shown = false},
    {.id = kChoiceYellow, .kind = K::Picture, .skinKey = "CONTROL_HUANGPIC", .shown = false},
    {.id = kChoiceGreen, .kind = K::Picture, .skinKey = "CONTROL_LVPIC", .shown = false},
    {.id = kChoiceBlue, .kind = K::Picture, .skinKey = "CONTROL_LANPIC", .shown = false},
    // The user light mode list holds the chosen mode; it is never shown.
    {.id = kUserModeList, .kind = K::ComboBox, .skinKey = "CONTROL_umCombo", .shown = false},
    // The report rate.
    {.id = kReportRateLabel, .kind = K::Label, .skinKey = "CONTROL_UsbStatic", .lightText = "Usb"},
};

// The order is fixed controls, G-keys, grid keys, then flip-only keys. The list must not be
// changed once built, because spans and pointers into it are handed out.
const std::vector<MainControl>& AllControls()
{
    // A function-local static is initialised once, on the first call, even if several threads
    // arrive together. This also puts off the work until the tables it reads are needed.
    static const std::vector<MainControl> controls = [] {
        std::vector<MainControl> all(std::begin(kFixedControls), std::end(kFixedControls));
        // Paired with kGKeyButtons by index, so that array may have at most nine entries and has
        // to be in the order G1 to G9. These names are literals and need no storage of their own,
        // unlike the grid keys below.
        static constexpr std::array<const char*, 9> kGKeys{"FUNC_G1", "FUNC_G2", "FUNC_G3",
                                                           "FUNC_G4", "FUNC_G5", "FUNC_G6",
                                                           "FUNC_G7", "FUNC_G8", "FUNC_G9"};
        // The template disables G7-G9.
        for (std::size_t j = 0; j < session::kGKeyButtons.size(); ++j)
            all.push_back({.id = session::kGKeyButtons[j],
                           .skinKey = kGKeys[j],
                           .enabled = session::kGKeyButtons[j] < ID_G7});
        // The skin keys of the grid live as long as the program; keep their text here.
        static std::vector<std::string> gridKeys;
        // Room for one key per grid button and one per flip-only button, so the strings are not
        // moved while the vector fills.
        gridKeys.reserve(session::kGridButtons.size() + session::kFlipOnlyButtons.size());
        // All strings are made before the first c_str() is taken. Growing the vector afterwards
        // could move the strings, and a short string keeps its text inside itself, so pointers
        // taken earlier would dangle.
        for (const session::GridButton& b : session::kGridButtons)
            gridKeys.push_back(GridSkinKey(b.keyIndex));
        // These buttons are keyed by their control id in decimal, not by a key record: an id of
        // 1234 would give KEY_FLIP_1234. Changing an id therefore also changes the skin entry it
        // looks for.
        for (int id : session::kFlipOnlyButtons)
            gridKeys.push_back("KEY_FLIP_" + std::to_string(id));
        // Runs on through both loops, which must go over the tables in the same order as the two
        // loops that filled gridKeys. With 100 grid buttons, they would use entries 0 to 99 and
        // the first flip-only button entry 100.
        std::size_t k = 0;
        for (const session::GridButton& b : session::kGridButtons)
            all.push_back({.id = b.id, .skinKey = gridKeys[k++].c_str()});
        // Shown in place of F1-F4 only by the flip setting.
        for (int id : session::kFlipOnlyButtons)
            all.push_back({.id = id, .skinKey = gridKeys[k++].c_str(), .enabled = false});
        // Handing the list over does not disturb the skin keys, since their text sits in gridKeys
        // or in literals and not in the list.
        return all;
    }();
    return controls;
}

} // namespace

// The span refers to the static list, so callers may keep it, and the first call from anywhere
// builds the list.
std::span<const MainControl> MainControls()
{
    return AllControls();
}

// Searches from the front and returns the first entry with the id, or null if there is none, so
// callers have to test the result. A found entry stays valid for the rest of the program. The loop
// variable has to be a reference: a copy would make the returned address invalid.
const MainControl* FindMainControl(int id)
{
    for (const MainControl& c : AllControls())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Names a grid key's skin entry by its record value, not by the key index passed in: KeyToRecord
// converts it first. The value is written in upper-case hex with at least three digits, so a
// record of 0x2A gives KEY_02A and 0x1F3 gives KEY_1F3.
std::string GridSkinKey(uint16_t keyIndex)
{
    // Large enough for any 32-bit value: four characters of prefix, up to eight hex digits and the
    // closing zero make 13.
    char text[16];
    std::snprintf(text, sizeof text, "KEY_%03X", static_cast<unsigned>(keys::KeyToRecord(keyIndex)));
    return text;
}

} // namespace tarvelon::ui
