// The colours of the program's own popups (menus, message boxes, file and colour dialogs),
// read from the "POPUP" section of the main window's skin INI.
#pragma once

#include "skin/SkinIni.h"

#include <optional>
#include <string_view>

#include <QColor>

namespace tarvelon::skin {

inline constexpr std::string_view kPopupSection = "POPUP";

struct PopupColours
{
    QColor window;          // "Window": menu and dialog background
    QColor text;            // "Text": labels, items and typed text
    QColor base;            // "Base": text fields and lists
    QColor alternateBase;   // "AlternateBase": every other row of a list
    QColor button;          // "Button": push buttons and tool buttons
    QColor buttonText;      // "ButtonText"
    QColor highlight;       // "Highlight": the item under the pointer, the selection
    QColor highlightedText; // "HighlightedText"
    QColor disabledText;    // "DisabledText": greyed items and buttons
    QColor line;            // "Line": frames and separators
    QColor link;            // "Link"
};

// The shipped skin's colours: what a skin without a "POPUP" section gets.
PopupColours DefaultPopupColours();

// The skin's popup colours; each key that is missing or not a colour keeps its default.
PopupColours ReadPopupColours(const SkinIni& ini);

// "r,g,b" with each part 0-255 (spaces allowed around the numbers); nullopt otherwise.
std::optional<QColor> ParseSkinColour(std::string_view value);

} // namespace tarvelon::skin
