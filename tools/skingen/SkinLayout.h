// The layout of the shipped skin: every control of every skinned dialog, where
// it sits and what its face shows. The skin INI files and all pictures are
// generated from this one table, so the two can never disagree.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvelon::skingen {

enum class Dialog { Main, Composite, Profile, Update, AutoSwitch };

// What a control is decides how its face is drawn and whether the background
// shows a face for it at all (widgets draw themselves over a plain well).
enum class Kind {
    Keycap,    // key of the on-screen keyboard (grid key, G key, Fn, flip key)
    Button,    // plain push button with its legend on the face
    Primary,   // the accent button of a dialog (Apply, OK, Upgrade)
    Tab,       // page or profile selector
    Icon,      // small title-bar button; legend names the glyph
    Slanted,   // profile manager button: the program draws its own slanted text
    Indicator, // lock / bank LED, never clicked
    Link,      // web link in the footer: text that lights up under the pointer
    Flip,      // flip toggle next to the flip keys
    Label,     // text the program draws; background stays plain
    Well,      // edit, combo box or list that is always shown: a recessed plate
    Widget,    // control of one lighting mode only; the background stays plain
    Picture,   // clickable bitmap of the lighting panel; the .bmp carries it
    Hidden,    // placed but never shown; the background stays plain
    Sprite,    // arrow picture, faces from Arrow.jpg
};

struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int Right() const { return left + width; }
    constexpr int Bottom() const { return top + height; }
    constexpr bool Intersects(const Rect& o) const
    {
        return left < o.Right() && o.left < Right() && top < o.Bottom() && o.top < Bottom();
    }
};

// Page of the key assignment editor a control belongs to; its face is drawn
// only in that page's pictures. Controls of every other dialog are on All.
enum class Pane { All, KeyPage, MacroPage, MediaPage, FunctionPage };

struct Control
{
    Dialog dialog;
    std::string_view key; // skin key; empty for grid keys, whose key comes from keyIndex
    Rect rect;
    Kind kind;
    std::string_view legend; // text or glyph name shown on the face; "\n" splits two lines
    int keyIndex = 0;        // grid keys only: the key index of the key table
    Pane pane = Pane::All;
};

struct DialogInfo
{
    Dialog dialog;
    std::string_view iniName;
    std::string_view background; // picture named by [SCREEN] Main
    std::string_view mask;       // picture named by [SCREEN] Mask
    int width;
    int height;
};

// A frame of the arrow sprite ([BUTTONINFO2] of Main.ini).
struct SpriteFrame
{
    std::string_view key;
    Rect rect;
    bool up;
    bool left;
};

std::span<const Control> AllControls();
std::span<const DialogInfo> AllDialogs();
std::span<const SpriteFrame> ArrowFrames();
const DialogInfo& InfoOf(Dialog dialog);

// The skin key of a control: its own key, or "KEY_%03X" with the record index of
// its key for the grid keys.
std::string SkinKey(const Control& control);

// Record index of a key index: k up to 0xFF, k - 0x80 for 0x100-0x17F.
constexpr int KeyToRecord(int keyIndex)
{
    return keyIndex >= 0x100 && keyIndex < 0x180 ? keyIndex - 0x80 : keyIndex;
}

// Size of the arrow sprite picture.
inline constexpr int kArrowSpriteWidth = 80;
inline constexpr int kArrowSpriteHeight = 40;

// Colours of the program's own popups (menus, message boxes, file and colour dialogs), written
// to the main window's skin INI as "POPUP" keys with "r,g,b" values. They are the palette of
// Theme.h: the popups read as part of the same graphite window.
struct PopupColour
{
    std::string_view key;
    int red;
    int green;
    int blue;
};
std::span<const PopupColour> PopupColours();

// Address behind the hidden web button and the about box link.
inline constexpr std::string_view kProductLink = "https://nivora.example/x1";

} // namespace tarvelon::skingen
