// The program's own popups in the skin's colours: popup menus, message boxes, file and colour
// dialogs and tooltips share one dark palette, so nothing light flashes up over the skin.
#pragma once

#include "skin/PopupColours.h"

#include <string>

#include <QPalette>

class QApplication;

namespace tarvelon::uikit {

// The dialog classes that take the popup palette; the skinned dialogs are none of them.
inline constexpr const char* kPopupClasses[] = {"QMessageBox", "QFileDialog", "QColorDialog"};

// A full palette (all roles, all three colour groups) from the skin's popup colours.
QPalette PopupPalette(const skin::PopupColours& colours);

// The same for popup menus, which float over the window on a raised surface.
QPalette MenuPalette(const skin::PopupColours& colours);

// Gives menus and the popup classes (and their children) the palette of the main window's skin INI:
// its "POPUP" colours, the shipped skin's where a key is missing. Call once, right after the
// QApplication exists and before any window is built.
void ApplyPopupTheme(QApplication& application, const std::string& mainSkinIni);

} // namespace tarvelon::uikit
