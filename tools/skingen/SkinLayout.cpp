/*
 * Holds the skin's geometry and colours as tables built at compile time: the controls of all
 * dialogs, the dialogs with their files and sizes, the arrow frames and the popup colours. Small
 * constexpr helpers work out the repeating rectangles, such as keycaps and panel columns, and the
 * remaining rows are written out by hand. Callers get read-only spans over the tables, or look up
 * one dialog with InfoOf and one INI name with SkinKey. Pictures and lookups both read these rows,
 * so a rectangle changed here moves in all of them.
 */
#include "SkinLayout.h"

#include <array>
#include <cstdio>

namespace tarvelon::skingen {
namespace {

using enum Dialog;
using enum Kind;
using enum Pane;

// Keyboard geometry of the main window: one key unit is 40 pixels, positions are
// in quarter units, caps leave a 4-pixel gap to their neighbours.
constexpr int kUnit = 40;
// 10 pixels. Working in quarter units lets key widths such as 1.25, 1.5 or 2.25 units stay whole
// numbers: 5, 6 and 9.
constexpr int kQuarter = kUnit / 4;
// The gap is taken from a cap's right and bottom sides, so a one-unit cap is 36 x 36 pixels while
// its neighbours still start 40 pixels apart.
constexpr int kCapGap = 4;
// Everything placed through Cap moves with this value and the next. The flip group's rectangles
// are fixed numbers and do not follow.
constexpr int kKeysLeft = 86; // left edge of Esc
// Shared by the function row and the G-key column, so the tops of Esc and G1 are level.
constexpr int kKeysTop = 108; // top edge of the function row
constexpr int kGKeyLeft = 26; // G-key column
// The column ends at 26 + 46 = 72, which leaves 14 pixels before Esc at 86.
constexpr int kGKeyWidth = 46;
constexpr int kGKeyHeight = 24;
// A key height of 24 and a gap of 5. Nine keys end at 108 + 8 * 29 + 24 = 364, the same line as
// the bottom of the space row, so a change here breaks that alignment.
constexpr int kGKeyPitch = 29;

// Rectangle of a keycap: row 0 is the function row, rows 1-5 sit half a unit
// lower as on a real board; x and widths in quarter units.
constexpr Rect Cap(int row, int xq, int wq, int rows = 1)
{
    // Row 1 starts at 108 + 3 * 20 = 168 and row 5 at 108 + 11 * 20 = 328. The product is formed
    // before the division by 2, so the half unit is exact.
    const int top = row == 0 ? kKeysTop : kKeysTop + (2 * row + 1) * kUnit / 2;
    // Backspace, Cap(1, 52, 8), starts at 86 + 520 = 606 and is 80 - 4 = 76 pixels wide. With two
    // rows, as for the number pad's "+", the height is also 76, because the cap covers the gap
    // between the rows.
    return {kKeysLeft + xq * kQuarter, top, wq * kQuarter - kCapGap, rows * kUnit - kCapGap};
}

// The position counts from 0, so FUNC_G1 uses 0 and FUNC_G9 uses 8. The keys do not line up with
// the keyboard's rows, only with its top and bottom.
constexpr Rect GKey(int position)
{
    return {kGKeyLeft, kKeysTop + position * kGKeyPitch, kGKeyWidth, kGKeyHeight};
}

// The six keys that replace F1-F4 while the flip setting is on sit in the
// keyboard's top strip, straight above F1-F4.
constexpr Rect FlipKey(int n)
{
    // Six keys of 22 pixels with gaps of 4, for n from 0 to 5. They run from 168 to 298 + 22 = 320
    // and fit between the flip buttons, which end at 164 and start again at 324.
    return {168 + n * 26, 75, 22, 22};
}

// Lighting panel column.
constexpr int kPanelLeft = 1026;
// The lighting card in Scene.cpp and its dividers have their own numbers for this column, so a new
// width has to be carried over there.
constexpr int kPanelWidth = 228;
// Two halves of 110 leave 228 - 220 = 8 pixels between them.
constexpr int kHalf = 110;
// Comes to 1026 + 228 - 110 = 1144. Measuring from the right edge keeps the right half flush with
// the full-width controls above it.
constexpr int kRightHalf = kPanelLeft + kPanelWidth - kHalf;

// Places the six labels in two columns and three rows, filled from left to right; i runs from 0 to
// 5.
constexpr Rect UserColourLabel(int i)
{
    // The column step of 118 is kHalf and the gap of 8 written as a number, so it does not follow
    // a change of kHalf. Label 3 is in column 1 and row 1, at x = 1026 + 118 = 1144 and y = 212 +
    // 52 = 264.
    return {kPanelLeft + (i % 2) * 118, 212 + (i / 2) * 52, kHalf, 18};
}
// The box that belongs to the label with the same index, so both functions must use the same
// column and row steps.
constexpr Rect UserColourCombo(int i)
{
    // Starts 20 pixels below its label's top, which is the label's height of 18 and a gap of 2.
    // The last box, i = 5, ends at 232 + 104 + 26 = 362, just above the divider at 370.
    return {kPanelLeft + (i % 2) * 118, 232 + (i / 2) * 52, kHalf, 26};
}
// The four colour swatches lie side by side; i runs from 0 to 3, in the order of the table rows.
constexpr Rect Swatch(int i)
{
    // A width of 51 and a gap of 8 fill the column exactly: the fourth swatch ends at 1026 + 177 +
    // 51 = 1254, the column's right edge.
    return {kPanelLeft + i * 59, 276, 51, 44};
}
constexpr Rect ReportRate(int i)
{
    // The same idea with a width of 54 and a gap of 4: the fourth button starts at 1200 and ends
    // at 1254. A fifth one would not fit in the column.
    return {kPanelLeft + i * 58, 442, 54, 30};
}

// Shorthand for a main window keycap known by its key index. The key text is left empty on
// purpose, since that is how SkinKey recognises that it has to build the name from the index. Caps
// without an index, such as Fn and the G keys, are written out as full rows with their own key.
constexpr Control Key(Rect r, std::string_view legend, int keyIndex)
{
    return {Main, {}, r, Keycap, legend, keyIndex};
}

// The array's length follows from the rows, so adding a control needs no count to be changed.
// RenderScene paints in this order, and lookups by key stop at the first match within a dialog, so
// a key must not occur twice in the same dialog; across dialogs it may, as CONTROL_OK does.
// Several groups of the lighting panel share the place around y = 270 to 360. Their kinds leave no
// mark in the dialog pictures, so the overlap does not show there.
constexpr auto kControls = std::to_array<Control>({
    // ---- Main window: function row -------------------------------------------------
    Key(Cap(0, 0, 4), "Esc", 0x001),
    Key(Cap(0, 8, 4), "F1", 0x03B),
    Key(Cap(0, 12, 4), "F2", 0x03C),
    Key(Cap(0, 16, 4), "F3", 0x03D),
    Key(Cap(0, 20, 4), "F4", 0x03E),
    Key(Cap(0, 26, 4), "F5", 0x03F),
    Key(Cap(0, 30, 4), "F6", 0x040),
    Key(Cap(0, 34, 4), "F7", 0x041),
    Key(Cap(0, 38, 4), "F8", 0x042),
    Key(Cap(0, 44, 4), "F9", 0x043),
    Key(Cap(0, 48, 4), "F10", 0x044),
    Key(Cap(0, 52, 4), "F11", 0x057),
    Key(Cap(0, 56, 4), "F12", 0x058),
    Key(Cap(0, 61, 4), "PrtSc", 0x137),
    Key(Cap(0, 65, 4), "ScrLk", 0x046),
    Key(Cap(0, 69, 4), "Pause", 0x045),
    // Number row
    Key(Cap(1, 0, 4), "~\n`", 0x029),
    Key(Cap(1, 4, 4), "!\n1", 0x002),
    Key(Cap(1, 8, 4), "@\n2", 0x003),
    Key(Cap(1, 12, 4), "#\n3", 0x004),
    Key(Cap(1, 16, 4), "$\n4", 0x005),
    Key(Cap(1, 20, 4), "%\n5", 0x006),
    Key(Cap(1, 24, 4), "^\n6", 0x007),
    Key(Cap(1, 28, 4), "&\n7", 0x008),
    Key(Cap(1, 32, 4), "*\n8", 0x009),
    Key(Cap(1, 36, 4), "(\n9", 0x00A),
    Key(Cap(1, 40, 4), ")\n0", 0x00B),
    Key(Cap(1, 44, 4), "_\n-", 0x00C),
    Key(Cap(1, 48, 4), "+\n=", 0x00D),
    Key(Cap(1, 52, 8), "Backspace", 0x00E),
    Key(Cap(1, 61, 4), "Ins", 0x152),
    Key(Cap(1, 65, 4), "Home", 0x147),
    Key(Cap(1, 69, 4), "PgUp", 0x149),
    Key(Cap(1, 74, 4), "Num", 0x145),
    Key(Cap(1, 78, 4), "/", 0x135),
    Key(Cap(1, 82, 4), "*", 0x037),
    Key(Cap(1, 86, 4), "-", 0x04A),
    // Top letter row
    Key(Cap(2, 0, 6), "Tab", 0x00F),
    Key(Cap(2, 6, 4), "Q", 0x010),
    Key(Cap(2, 10, 4), "W", 0x011),
    Key(Cap(2, 14, 4), "E", 0x012),
    Key(Cap(2, 18, 4), "R", 0x013),
    Key(Cap(2, 22, 4), "T", 0x014),
    Key(Cap(2, 26, 4), "Y", 0x015),
    Key(Cap(2, 30, 4), "U", 0x016),
    Key(Cap(2, 34, 4), "I", 0x017),
    Key(Cap(2, 38, 4), "O", 0x018),
    Key(Cap(2, 42, 4), "P", 0x019),
    Key(Cap(2, 46, 4), "{\n[", 0x01A),
    Key(Cap(2, 50, 4), "}\n]", 0x01B),
    Key(Cap(2, 54, 6), "|\n\\", 0x02B),
    Key(Cap(2, 61, 4), "Del", 0x153),
    Key(Cap(2, 65, 4), "End", 0x14F),
    Key(Cap(2, 69, 4), "PgDn", 0x151),
    Key(Cap(2, 74, 4), "7", 0x047),
    Key(Cap(2, 78, 4), "8", 0x048),
    Key(Cap(2, 82, 4), "9", 0x049),
    Key(Cap(2, 86, 4, 2), "+", 0x04E),
    // Home row
    Key(Cap(3, 0, 7), "Caps Lock", 0x03A),
    Key(Cap(3, 7, 4), "A", 0x01E),
    Key(Cap(3, 11, 4), "S", 0x01F),
    Key(Cap(3, 15, 4), "D", 0x020),
    Key(Cap(3, 19, 4), "F", 0x021),
    Key(Cap(3, 23, 4), "G", 0x022),
    Key(Cap(3, 27, 4), "H", 0x023),
    Key(Cap(3, 31, 4), "J", 0x024),
    Key(Cap(3, 35, 4), "K", 0x025),
    Key(Cap(3, 39, 4), "L", 0x026),
    Key(Cap(3, 43, 4), ":\n;", 0x027),
    Key(Cap(3, 47, 4), "\"\n'", 0x028),
    Key(Cap(3, 51, 9), "Enter", 0x01C),
    Key(Cap(3, 74, 4), "4", 0x04B),
    Key(Cap(3, 78, 4), "5", 0x04C),
    Key(Cap(3, 82, 4), "6", 0x04D),
    // Bottom letter row
    Key(Cap(4, 0, 9), "Shift", 0x02A),
    Key(Cap(4, 9, 4), "Z", 0x02C),
    Key(Cap(4, 13, 4), "X", 0x02D),
    Key(Cap(4, 17, 4), "C", 0x02E),
    Key(Cap(4, 21, 4), "V", 0x02F),
    Key(Cap(4, 25, 4), "B", 0x030),
    Key(Cap(4, 29, 4), "N", 0x031),
    Key(Cap(4, 33, 4), "M", 0x032),
    Key(Cap(4, 37, 4), "<\n,", 0x033),
    Key(Cap(4, 41, 4), ">\n.", 0x034),
    Key(Cap(4, 45, 4), "?\n/", 0x035),
    Key(Cap(4, 49, 11), "Shift", 0x036),
    Key(Cap(4, 65, 4), "@up", 0x148),
    Key(Cap(4, 74, 4), "1", 0x04F),
    Key(Cap(4, 78, 4), "2", 0x050),
    Key(Cap(4, 82, 4), "3", 0x051),
    Key(Cap(4, 86, 4, 2), "Enter", 0x11C),
    // Space row; Fn takes a unit between Right Alt and the Windows key
    Key(Cap(5, 0, 5), "Ctrl", 0x01D),
    Key(Cap(5, 5, 5), "@win", 0x15B),
    Key(Cap(5, 10, 5), "Alt", 0x038),
    Key(Cap(5, 15, 24), "", 0x039),
    Key(Cap(5, 39, 4), "Alt", 0x138),
    {Main, "KEY_FN", Cap(5, 43, 4), Keycap, "Fn"},
    Key(Cap(5, 47, 4), "@win", 0x15C),
    Key(Cap(5, 51, 4), "@menu", 0x15D),
    Key(Cap(5, 55, 5), "Ctrl", 0x11D),
    Key(Cap(5, 61, 4), "@left", 0x14B),
    Key(Cap(5, 65, 4), "@down", 0x150),
    Key(Cap(5, 69, 4), "@right", 0x14D),
    Key(Cap(5, 74, 8), "0", 0x052),
    Key(Cap(5, 82, 4), ".", 0x053),
    // G keys
    {Main, "FUNC_G1", GKey(0), Keycap, "G1"},
    {Main, "FUNC_G2", GKey(1), Keycap, "G2"},
    {Main, "FUNC_G3", GKey(2), Keycap, "G3"},
    {Main, "FUNC_G4", GKey(3), Keycap, "G4"},
    {Main, "FUNC_G5", GKey(4), Keycap, "G5"},
    {Main, "FUNC_G6", GKey(5), Keycap, "G6"},
    {Main, "FUNC_G7", GKey(6), Keycap, "G7"},
    {Main, "FUNC_G8", GKey(7), Keycap, "G8"},
    {Main, "FUNC_G9", GKey(8), Keycap, "G9"},
    // Flip group in the top strip of the keyboard
    {Main, "FLIP_0", {86, 75, 54, 22}, Flip, "FLIP"},
    {Main, "FLIP_1", {144, 75, 20, 22}, Flip, ""},
    {Main, "LEFT_ARROW", {148, 79, 12, 14}, Sprite, ""},
    {Main, "KEY_FLIP_1016", FlipKey(0), Keycap, "1"},
    {Main, "KEY_FLIP_1017", FlipKey(1), Keycap, "2"},
    {Main, "KEY_FLIP_1018", FlipKey(2), Keycap, "3"},
    {Main, "KEY_FLIP_1019", FlipKey(3), Keycap, "4"},
    {Main, "KEY_FLIP_1020", FlipKey(4), Keycap, "5"},
    {Main, "KEY_FLIP_1021", FlipKey(5), Keycap, "6"},
    {Main, "FLIP_2", {324, 75, 20, 22}, Flip, ""},
    {Main, "RIGHT_ARROW", {328, 79, 12, 14}, Sprite, ""},
    // Lock and bank indicators above the number pad
    {Main, "LOCK_NUM", {826, 75, 36, 22}, Indicator, "NUM"},
    {Main, "LOCK_CAPS", {866, 75, 36, 22}, Indicator, "CAPS"},
    {Main, "LOCK_SCROLL", {906, 75, 36, 22}, Indicator, "SCR"},
    {Main, "LOCK_AB", {946, 75, 36, 22}, Indicator, "@bank"},
    // Title bar
    {Main, "VELORA_LINK", {18, 12, 220, 32}, Hidden, ""},
    {Main, "CONTROL_MENU", {1120, 13, 32, 28}, Icon, "@menu"},
    {Main, "CONTROL_HELP", {1156, 13, 32, 28}, Icon, "@help"},
    {Main, "CONTROL_MINIMIZE", {1192, 13, 32, 28}, Icon, "@minimize"},
    {Main, "CONTROL_CLOSE", {1228, 13, 32, 28}, Icon, "@close"},
    // Profile row under the keyboard; the program writes the captions of the
    // profile, macro and commit buttons from the language file.
    {Main, "FUNC_PROFILE1", {12, 392, 132, 40}, Tab, ""},
    {Main, "FUNC_PROFILE2", {150, 392, 132, 40}, Tab, ""},
    {Main, "FUNC_PROFILE3", {288, 392, 132, 40}, Tab, ""},
    {Main, "FUNC_DEFAULT", {426, 392, 112, 40}, Tab, ""},
    {Main, "FUNC_PROFILES", {550, 386, 150, 52}, Slanted, ""},
    {Main, "FUNC_SWITCH", {712, 392, 140, 40}, Hidden, ""},
    {Main, "FUNC_MACRO", {860, 392, 140, 40}, Button, ""},
    // Footer
    {Main, "VELORA_VER", {20, 468, 220, 20}, Label, ""},
    {Main, "WEB_1", {300, 462, 96, 24}, Link, "SUPPORT"},
    {Main, "WEB_2", {404, 462, 96, 24}, Link, "DRIVERS"},
    {Main, "WEB_3", {508, 462, 112, 24}, Link, "COMMUNITY"},
    {Main, "CONTROL_BUSY", {702, 460, 28, 28}, Picture, ""},
    {Main, "CONTROL2_APPLY", {740, 456, 120, 36}, Primary, ""},
    {Main, "CONTROL_OK", {868, 456, 60, 36}, Button, ""},
    {Main, "CONTROL_CANCEL", {936, 456, 64, 36}, Button, ""},
    // Lighting panel
    {Main, "CONTROL_DengStatic", {kPanelLeft, 77, 150, 22}, Label, ""},
    {Main, "CONTROL_DengStaPic", {1198, 74, 56, 28}, Picture, ""},
    {Main, "CONTROL_XGcombox", {kPanelLeft, 118, kPanelWidth, 28}, Well, ""},
    {Main, "CONTROL_LightStatic", {kPanelLeft, 158, kPanelWidth, 18}, Label, ""},
    {Main, "CONTROL_LightSlider", {kPanelLeft, 178, kPanelWidth, 26}, Picture, ""},
    {Main, "CONTROL_SpeedStatic", {kPanelLeft, 212, kPanelWidth, 18}, Label, ""},
    {Main, "CONTROL_SpeedSlider", {kPanelLeft, 232, kPanelWidth, 26}, Picture, ""},
    {Main, "CONTROL_BLFXStatic", {kPanelLeft, 270, kPanelWidth, 18}, Label, ""},
    {Main, "CONTROL_BLFXLStaPic", {kPanelLeft, 292, kHalf, 40}, Picture, ""},
    {Main, "CONTROL_BLFXRStaPic", {kRightHalf, 292, kHalf, 40}, Picture, ""},
    {Main, "CONTROL_FYYSStatic", {kPanelLeft, 270, kHalf, 18}, Label, ""},
    {Main, "CONTROL_FYYSButton", {kPanelLeft, 292, kHalf, 28}, Widget, ""},
    {Main, "CONTROL_FYSJSStatic", {kRightHalf, 270, kHalf, 18}, Label, ""},
    {Main, "CONTROL_FYSJSStaPic", {kRightHalf, 292, kHalf, 28}, Picture, ""},
    {Main, "CONTROL_ColorCombo", {kPanelLeft, 292, kPanelWidth, 28}, Widget, ""},
    {Main, "CONTROL_HXysStatic", {kPanelLeft, 270, kHalf, 18}, Label, ""},
    {Main, "CONTROL_HXysButton", {kPanelLeft, 292, kHalf, 28}, Widget, ""},
    {Main, "CONTROL_HXsjsStatic", {kRightHalf, 270, kHalf, 18}, Label, ""},
    {Main, "CONTROL_HXsjsStaPic", {kRightHalf, 292, kHalf, 28}, Picture, ""},
    {Main, "CONTROL_UserColorComboStatic1", UserColourLabel(0), Label, ""},
    {Main, "CONTROL_UserColorComboStatic2", UserColourLabel(1), Label, ""},
    {Main, "CONTROL_UserColorComboStatic3", UserColourLabel(2), Label, ""},
    {Main, "CONTROL_UserColorComboStatic4", UserColourLabel(3), Label, ""},
    {Main, "CONTROL_UserColorComboStatic5", UserColourLabel(4), Label, ""},
    {Main, "CONTROL_UserColorComboStatic6", UserColourLabel(5), Label, ""},
    {Main, "CONTROL_UserColorCombo1", UserColourCombo(0), Widget, ""},
    {Main, "CONTROL_UserColorCombo2", UserColourCombo(1), Widget, ""},
    {Main, "CONTROL_UserColorCombo3", UserColourCombo(2), Widget, ""},
    {Main, "CONTROL_UserColorCombo4", UserColourCombo(3), Widget, ""},
    {Main, "CONTROL_UserColorCombo5", UserColourCombo(4), Widget, ""},
    {Main, "CONTROL_UserColorCombo6", UserColourCombo(5), Widget, ""},
    {Main, "CONTROL_HONGPIC", Swatch(0), Picture, ""},
    {Main, "CONTROL_HUANGPIC", Swatch(1), Picture, ""},
    {Main, "CONTROL_LVPIC", Swatch(2), Picture, ""},
    {Main, "CONTROL_LANPIC", Swatch(3), Picture, ""},
    {Main, "CONTROL_umCombo", {kPanelLeft, 292, kHalf, 26}, Hidden, ""},
    {Main, "COLOR_R", {1040, 382, 56, 26}, Well, "R"},
    {Main, "COLOR_G", {1122, 382, 56, 26}, Well, "G"},
    {Main, "COLOR_B", {1198, 382, 56, 26}, Well, "B"},
    {Main, "CONTROL_UsbStatic", {kPanelLeft, 420, kPanelWidth, 18}, Label, ""},
    {Main, "FUNC_REPORT1", ReportRate(0), Tab, "125 Hz"},
    {Main, "FUNC_REPORT2", ReportRate(1), Tab, "250 Hz"},
    {Main, "FUNC_REPORT3", ReportRate(2), Tab, "500 Hz"},
    {Main, "FUNC_REPORT4", ReportRate(3), Tab, "1000 Hz"},

    // ---- Composite editor: the program writes the captions of the page
    // buttons, OK, Cancel and the macro buttons, so their faces carry none.
    {Composite, "CONTROL_TITLE", {16, 10, 360, 30}, Label, "@title"},
    {Composite, "CONTROL_KEY", {16, 56, 140, 34}, Tab, ""},
    {Composite, "CONTROL_MACRO", {162, 56, 140, 34}, Tab, ""},
    {Composite, "CONTROL_MEDIA", {308, 56, 140, 34}, Tab, ""},
    {Composite, "CONTROL_FUNCTION", {454, 56, 150, 34}, Tab, ""},
    {Composite, "CONTROL_MASK", {16, 98, 588, 300}, Hidden, ""},
    // single-key page
    {Composite, "FUNC_KEY_INPUT", {32, 122, 340, 48}, Well, "", 0, KeyPage},
    {Composite, "CONTROL_CLEAR", {382, 122, 48, 48}, Button, "@clear", 0, KeyPage},
    {Composite, "CONTROL_OSK", {438, 122, 48, 48}, Button, "@keyboard", 0, KeyPage},
    {Composite, "FUNC_KEY_RADIO_KB", {34, 194, 18, 18}, Hidden, "", 0, KeyPage},
    {Composite, "FUNC_KEY_RADIO_KB_STATIC", {60, 193, 300, 20}, Label, "", 0, KeyPage},
    {Composite, "FUNC_KEY_RADIO_MOU", {34, 228, 18, 18}, Hidden, "", 0, KeyPage},
    {Composite, "FUNC_KEY_RADIO_MOU_STATIC", {60, 227, 300, 20}, Label, "", 0, KeyPage},
    // Mouse-function list 1187: the editor has no key for it; this one keeps it
    // under its check box.
    {Composite, "FUNC_KEY_MOUSE_SELECT", {60, 256, 300, 28}, Widget, "", 0, KeyPage},
    {Composite, "TISHI_SINGLE_STATIC", {32, 300, 556, 44}, Label, "", 0, KeyPage},
    // hint of the single-key page, or of the macro page in macro-edit mode
    {Composite, "KEY_SETTING", {32, 356, 556, 32}, Label, ""},
    // macro page
    {Composite, "MARCO_NAME_SETTING", {32, 106, 270, 18}, Label, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_LIST", {32, 128, 200, 26}, Well, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_ADD", {238, 128, 30, 26}, Button, "@plus", 0, MacroPage},
    {Composite, "FUNC_MACRO_DELETE", {272, 128, 30, 26}, Button, "@minus", 0, MacroPage},
    {Composite, "FUNC_MACRO_LIST2", {32, 164, 270, 184}, Well, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_RECORD", {318, 122, 130, 36}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_RECORD_DELAY", {460, 131, 18, 18}, Hidden, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_RECORD_DELAY2", {482, 130, 106, 20}, Label, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_UP_TOP", {318, 168, 130, 28}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_UP", {318, 200, 130, 28}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_DOWN", {318, 232, 130, 28}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_DOWN_BOTTOM", {318, 264, 130, 28}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_DELETE2", {458, 168, 130, 28}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_CLEAR", {458, 200, 130, 28}, Button, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_CYCLES_PROMPT", {318, 310, 130, 20}, Label, "", 0, MacroPage},
    {Composite, "FUNC_MACRO_CYCLES", {458, 306, 80, 28}, Well, "", 0, MacroPage},
    // multimedia and keyboard-function pages
    {Composite, "MEDIA_SETTING_TISHI", {32, 110, 556, 22}, Label, "", 0, MediaPage},
    {Composite, "FUNC_MEDIA_SELECT", {32, 140, 300, 28}, Well, "", 0, MediaPage},
    {Composite, "FUNCTION_KEY_SETTING_TISHI", {32, 110, 556, 22}, Label, "", 0, FunctionPage},
    {Composite, "FUNC_FUNCTION_SELECT", {32, 140, 300, 28}, Well, "", 0, FunctionPage},
    // OK, Cancel and Apply in the order of every desktop's dialogs.
    {Composite, "CONTROL_OK", {272, 412, 100, 34}, Primary, ""},
    {Composite, "CONTROL_CANCEL", {380, 412, 108, 34}, Button, ""},
    {Composite, "CONTROL2_APPLY", {496, 412, 108, 34}, Button, ""},

    // ---- Profile manager
    {Profile, "PROGRAM_LIST", {20, 60, 480, 206}, Well, ""},
    {Profile, "FUNC_ADD", {20, 278, 96, 32}, Button, "@plus ADD"},
    {Profile, "FUNC_LOAD", {124, 278, 96, 32}, Button, "@load LOAD"},
    {Profile, "FUNC_DELETE", {228, 278, 96, 32}, Button, "@trash DELETE"},
    {Profile, "CONTROL2_APPLY", {404, 278, 96, 32}, Primary, "APPLY"},
    {Profile, "CONTROL_OK", {300, 318, 96, 30}, Button, "OK"},
    {Profile, "CONTROL_CANCEL", {404, 318, 96, 30}, Button, "CANCEL"},

    // ---- Firmware update
    {Update, "CONTROL_UPStatic", {20, 72, 322, 30}, Well, ""},
    {Update, "CONTROL_OPENButton", {350, 72, 90, 30}, Button, "@load OPEN"},
    {Update, "CONTROL_UPCombox", {20, 112, 322, 26}, Hidden, ""},
    {Update, "CONTROL_BACKUPButton", {20, 190, 116, 34}, Button, "@save BACKUP"},
    {Update, "CONTROL_CUPButton", {236, 190, 96, 34}, Button, "CANCEL"},
    {Update, "CONTROL_UPButton", {340, 190, 100, 34}, Primary, "UPGRADE"},

    // ---- Automatic switching: rules of which application puts the keyboard on which slot
    {AutoSwitch, "AUTOSWITCH_ENABLE", {20, 58, 230, 26}, Label, ""},
    {AutoSwitch, "AUTOSWITCH_STATE", {258, 58, 242, 26}, Label, ""},
    {AutoSwitch, "AUTOSWITCH_LIST", {20, 92, 480, 176}, Well, ""},
    {AutoSwitch, "AUTOSWITCH_NAME", {20, 280, 200, 30}, Well, ""},
    {AutoSwitch, "AUTOSWITCH_SLOT", {228, 280, 80, 30}, Well, ""},
    {AutoSwitch, "FUNC_ADD", {316, 280, 88, 30}, Button, "@plus ADD"},
    {AutoSwitch, "FUNC_DELETE", {412, 280, 88, 30}, Button, "@trash REMOVE"},
    {AutoSwitch, "AUTOSWITCH_DEFAULT_TEXT", {20, 322, 200, 30}, Label, ""},
    {AutoSwitch, "AUTOSWITCH_DEFAULT", {228, 322, 80, 30}, Well, ""},
    {AutoSwitch, "CONTROL_OK", {300, 370, 96, 30}, Primary, "OK"},
    {AutoSwitch, "CONTROL_CANCEL", {404, 370, 96, 30}, Button, "CANCEL"},
});

// Each row ties a dialog to its INI file, its background and mask pictures, and its size in
// logical pixels. That size becomes the canvas in RenderScene, so controls have to lie inside it:
// the last buttons of the automatic switching dialog end at y = 400 of 412. The main window has to
// stay first because InfoOf falls back on the first row.
constexpr auto kDialogs = std::to_array<DialogInfo>({
    {Main, "Main.ini", "main_bg.jpg", "main_mask.bmp", 1280, 512},
    {Composite, "Composite.ini", "composite_bg.jpg", "composite_mask.bmp", 620, 460},
    {Profile, "Profile.ini", "profile_bg.jpg", "profile_mask.bmp", 520, 360},
    {Update, "UpdateDlg.ini", "update_bg.jpg", "update_mask.bmp", 460, 240},
    {AutoSwitch, "AutoSwitch.ini", "autoswitch_bg.jpg", "autoswitch_mask.bmp", 520, 412},
});

// Frame 1 of each arrow family; the frames sit in a 2 x 2 grid, one pixel in
// from their cell so that the block a button copies (one pixel up and left of
// the frame's corner) stays inside the cell.
constexpr auto kArrowFrames = std::to_array<SpriteFrame>({
    {"UP_ARROW_LEFT1", {21, 1, 12, 14}, true, true},
    {"UP_ARROW_RIGHT1", {61, 1, 12, 14}, true, false},
    {"DOWN_ARROW_LEFT1", {21, 21, 12, 14}, false, true},
    {"DOWN_ARROW_RIGHT1", {61, 21, 12, 14}, false, false},
});

// Window: the title band; Base: the wells; Button and its text: a secondary button at rest;
// Highlight: the accent button; Line: the card edges; Link: the accent.
constexpr auto kPopupColours = std::to_array<PopupColour>({
    {"Window", 24, 29, 36},
    {"Text", 232, 238, 244},
    {"Base", 14, 17, 21},
    {"AlternateBase", 20, 24, 30},
    {"Button", 38, 45, 54},
    {"ButtonText", 222, 230, 238},
    {"Highlight", 10, 122, 164},
    {"HighlightedText", 255, 255, 255},
    {"DisabledText", 104, 115, 129},
    {"Line", 54, 63, 75},
    {"Link", 24, 210, 255},
});

} // namespace

// Hands out the popup colours as a view of the static table, in the order they are written. A
// colour is stored as a role name with red, green and blue from 0 to 255; the values stand on
// their own, so a change of the drawing palette does not reach them.
std::span<const PopupColour> PopupColours()
{
    return kPopupColours;
}

// The span points at static data, so it costs nothing to call repeatedly, and pointers to its
// elements stay valid, which Find in Scene.cpp relies on. It covers all dialogs at once, so
// callers filter on the dialog member themselves.
std::span<const Control> AllControls()
{
    return kControls;
}
// Lets a caller go through the dialogs without naming them, so a row added to the table is reached
// with no change to that loop.
std::span<const DialogInfo> AllDialogs()
{
    return kDialogs;
}
// The frames lie on a sheet of 40 x 20 cells, and ArrowSprite finds a frame's cell by rounding its
// corner down. For the frame at (61, 21) that gives cell (40, 20). The block copied for it starts
// at (60, 20) and ends at (72, 34), well within the cell, so it does not pick up a neighbour's
// background.
std::span<const SpriteFrame> ArrowFrames()
{
    return kArrowFrames;
}

// Finds a dialog's row by comparing the enumerator and not by using it as an index, so the table's
// order need not follow the enum's. The reference points into the static table and stays valid.
const DialogInfo& InfoOf(Dialog dialog)
{
    for (const DialogInfo& info : kDialogs) {
        if (info.dialog == dialog) {
            return info;
        }
    }
    // Reached only by a dialog without a row, which then gets the main window's files and size; no
    // error is reported, so a new enumerator needs its row in the table.
    return kDialogs.front();
}

// Gives the name under which a control appears in the skin INI. Named controls use their key
// unchanged, and keycaps made by Key get a name from their index.
std::string SkinKey(const Control& control)
{
    // The key has priority, so an index in a row that also has a key plays no part in its name.
    if (!control.key.empty()) {
        return std::string(control.key);
    }
    // Large enough for the longest result: the four characters of "KEY_", up to eight hexadecimal
    // digits of a 32-bit value, and the terminating zero make 13.
    char name[16];
    // The number is the converted record value and not the raw index from the table, so the two
    // may differ. It is written in capital hexadecimal digits and padded with zeros to at least
    // three, so a record value of 0x1C would become KEY_01C.
    std::snprintf(name, sizeof name, "KEY_%03X", KeyToRecord(control.keyIndex));
    return name;
}

} // namespace tarvelon::skingen
