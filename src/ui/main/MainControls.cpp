#include "ui/main/MainControls.h"

#include "keys/KeyTable.h"
#include "ui/main/GridButtons.h"

#include <array>
#include <cstdio>
#include <vector>

namespace tarvelon::ui {

namespace {

using K = ControlKind;

// The fixed controls, hidden and disabled as the dialog template has them.
constexpr std::array<MainControl, 39> kFixedControls{{
    {IDOK, K::Button, "CONTROL_OK", false, false},
    {IDCANCEL, K::Button, "CONTROL_CANCEL", false, false},
    {ID_PROFILE_MANAGER, K::Button, "FUNC_PROFILES", false, false},
    {ID_APPLY, K::Button, "CONTROL2_APPLY", false, true},
    {ID_MACRO_EDIT, K::Button, "FUNC_MACRO", false, false},
    {ID_TEST, K::Button, nullptr, true, false},
    {ID_DYNAMIC_MENU, K::Button, nullptr, true, false},
    {ID_WEB_HIDDEN, K::Button, "VELORA_LINK", true, false},
    {ID_HELP, K::Button, "CONTROL_HELP", false, false},
    {ID_MINIMIZE, K::Button, "CONTROL_MINIMIZE", false, false},
    {ID_CLOSE, K::Button, "CONTROL_CLOSE", false, false},
    {ID_LOCK_CAPS, K::Button, "LOCK_CAPS", false, true},
    {ID_LOCK_NUM, K::Button, "LOCK_NUM", false, true},
    {ID_LOCK_SCROLL, K::Button, "LOCK_SCROLL", false, true},
    {ID_LOCK_BANK, K::Button, "LOCK_AB", false, true},
    {ID_FLIP_0, K::Button, "FLIP_0", false, true},
    {ID_FLIP_1, K::Button, "FLIP_1", false, false},
    {ID_FLIP_2, K::Button, "FLIP_2", false, false},
    {ID_LEFT_ARROW, K::Sprite, "LEFT_ARROW", false, false},
    {ID_RIGHT_ARROW, K::Sprite, "RIGHT_ARROW", false, false},
    {ID_VERSION, K::Button, "VELORA_VER", false, true},
    {ID_PROFILE_1, K::Button, "FUNC_PROFILE1", false, false},
    {ID_PROFILE_2, K::Button, "FUNC_PROFILE2", false, false},
    {ID_PROFILE_3, K::Button, "FUNC_PROFILE3", false, false},
    {ID_PROFILE_DEFAULT, K::Button, "FUNC_DEFAULT", false, false},
    {ID_BUTTON_MENU, K::Button, "CONTROL_MENU", false, false},
    {ID_SWITCH, K::Button, "FUNC_SWITCH", true, false},
    {1147, K::Button, "FUNC_REPORT1", false, false},
    {1168, K::Button, "FUNC_REPORT2", false, false},
    {1169, K::Button, "FUNC_REPORT3", false, false},
    {1170, K::Button, "FUNC_REPORT4", false, false},
    {kFnButton, K::Button, "KEY_FN", false, false},
    {ID_COLOR_R, K::Edit, "COLOR_R", false, false},
    {ID_COLOR_G, K::Edit, "COLOR_G", false, false},
    {ID_COLOR_B, K::Edit, "COLOR_B", false, false},
    {ID_BUSY, K::Busy, "CONTROL_BUSY", true, false},
    {ID_WEB_1, K::Button, "WEB_1", false, false},
    {ID_WEB_2, K::Button, "WEB_2", false, false},
    {ID_WEB_3, K::Button, "WEB_3", false, false},
}};

const std::vector<MainControl>& AllControls()
{
    static const std::vector<MainControl> controls = [] {
        std::vector<MainControl> all(kFixedControls.begin(), kFixedControls.end());
        static constexpr std::array<const char*, 9> kGKeys{"FUNC_G1", "FUNC_G2", "FUNC_G3",
                                                           "FUNC_G4", "FUNC_G5", "FUNC_G6",
                                                           "FUNC_G7", "FUNC_G8", "FUNC_G9"};
        for (std::size_t j = 0; j < kGKeyButtons.size(); ++j)
            all.push_back({kGKeyButtons[j], K::Button, kGKeys[j], false, kGKeyButtons[j] >= 1141});
        // The skin keys of the grid live as long as the program; keep their text here.
        static std::vector<std::string> gridKeys;
        gridKeys.reserve(kGridButtons.size() + kFlipOnlyButtons.size());
        for (const GridButton& b : kGridButtons)
            gridKeys.push_back(GridSkinKey(b.keyIndex));
        for (int id : kFlipOnlyButtons)
            gridKeys.push_back("KEY_FLIP_" + std::to_string(id));
        std::size_t k = 0;
        for (const GridButton& b : kGridButtons)
            all.push_back({b.id, K::Button, gridKeys[k++].c_str(), false, false});
        for (int id : kFlipOnlyButtons)
            all.push_back({id, K::Button, gridKeys[k++].c_str(), false, true});
        return all;
    }();
    return controls;
}

} // namespace

std::span<const MainControl> MainControls()
{
    return AllControls();
}

std::string GridSkinKey(uint16_t keyIndex)
{
    char text[16];
    std::snprintf(text, sizeof text, "KEY_%03X", static_cast<unsigned>(keys::KeyToRecord(keyIndex)));
    return text;
}

} // namespace tarvelon::ui
