/*
 * Supplies the words shown in the screenshots. A constant table pairs an INI file name and a skin
 * key with a text, and SampleText searches it from the top. Nothing is copied or allocated: the
 * result is a view of a string literal, valid for the whole run.
 */
#include "SampleTexts.h"

#include <array>

namespace tarvelon::skinview {
namespace {

// The file name is part of the identity because dialogs share keys: CONTROL_OK stands under both
// Main.ini and Composite.ini.
struct Sample
{
    std::string_view ini;
    std::string_view key;
    std::string_view text;
};

// to_array counts the entries itself, so a line can be added without changing a size. Texts are
// read as UTF-8 by the caller.
constexpr auto kSamples = std::to_array<Sample>({
    {"Main.ini", "FUNC_PROFILES", "Profiles"},
    {"Main.ini", "FUNC_PROFILE1", "Profile 1"},
    {"Main.ini", "FUNC_PROFILE2", "Profile 2"},
    {"Main.ini", "FUNC_PROFILE3", "Profile 3"},
    {"Main.ini", "FUNC_DEFAULT", "Default"},
    {"Main.ini", "FUNC_MACRO", "Macro"},
    {"Main.ini", "CONTROL_OK", "OK"},
    {"Main.ini", "CONTROL_CANCEL", "Cancel"},
    {"Main.ini", "CONTROL2_APPLY", "Apply"},
    {"Main.ini", "CONTROL_DengStatic", "Lighting"},
    {"Main.ini", "CONTROL_XGcombox", "Ripple"},
    {"Main.ini", "CONTROL_LightStatic", "Brightness"},
    {"Main.ini", "CONTROL_SpeedStatic", "Speed"},
    {"Main.ini", "CONTROL_HXysStatic", "Colour"},
    {"Main.ini", "CONTROL_HXsjsStatic", "Multicolour"},
    {"Main.ini", "CONTROL_UsbStatic", "Report rate"},
    {"Main.ini", "COLOR_R", "255"},
    {"Main.ini", "COLOR_G", "122"},
    {"Main.ini", "COLOR_B", "24"},
    {"Composite.ini", "CONTROL_KEY", "Single key"},
    {"Composite.ini", "CONTROL_MACRO", "Macro"},
    {"Composite.ini", "CONTROL_MEDIA", "Multimedia"},
    {"Composite.ini", "CONTROL_FUNCTION", "Function"},
    {"Composite.ini", "CONTROL_OK", "OK"},
    {"Composite.ini", "CONTROL_CANCEL", "Cancel"},
    {"Composite.ini", "CONTROL2_APPLY", "Apply"},
    {"Composite.ini", "FUNC_KEY_INPUT", "Left Ctrl"},
    {"Composite.ini", "FUNC_KEY_RADIO_KB_STATIC", "Keyboard key"},
    {"Composite.ini", "FUNC_KEY_RADIO_MOU_STATIC", "Mouse button"},
    {"Composite.ini", "TISHI_SINGLE_STATIC", "The key sends the key or mouse button chosen here."},
    {"Composite.ini", "KEY_SETTING", "Press the key to assign, or choose a mouse button."},
    {"Composite.ini", "MARCO_NAME_SETTING", "Macro name"},
    {"Composite.ini", "FUNC_MACRO_LIST", "Macro1"},
    {"Composite.ini", "FUNC_MACRO_RECORD", "Record"},
    {"Composite.ini", "FUNC_MACRO_UP_TOP", "Top"},
    {"Composite.ini", "FUNC_MACRO_UP", "Up"},
    {"Composite.ini", "FUNC_MACRO_DOWN", "Down"},
    {"Composite.ini", "FUNC_MACRO_DOWN_BOTTOM", "Bottom"},
    {"Composite.ini", "FUNC_MACRO_DELETE2", "Delete"},
    {"Composite.ini", "FUNC_MACRO_CLEAR", "Clear"},
    {"Composite.ini", "FUNC_MACRO_RECORD_DELAY2", "Record delays"},
    {"Composite.ini", "FUNC_MACRO_CYCLES_PROMPT", "Play count"},
    {"Composite.ini", "FUNC_MACRO_CYCLES", "1"},
    {"UpdateDlg.ini", "CONTROL_UPStatic", "~/Downloads/Upgrade Package-Nivora-X1.exe"},
});

} // namespace

// Both names must match exactly, including letter case, and the first match wins. For "Main.ini"
// and "CONTROL_OK" the loop passes six entries and returns "OK" from the seventh.
std::string_view SampleText(std::string_view iniName, std::string_view key)
{
    for (const Sample& s : kSamples) {
        if (s.ini == iniName && s.key == key) {
            return s.text;
        }
    }
    // No entry is a normal result, not an error: callers test for empty text and then leave a
    // button without a caption or a label out altogether.
    return {};
}

} // namespace tarvelon::skinview
