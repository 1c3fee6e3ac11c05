// Placing plain controls from a skin INI.
#pragma once

#include "skin/SkinIni.h"

#include <string_view>

#include <QRect>

class QWidget;

namespace tarvelon::skin {

// The rectangle as a widget geometry; negative sizes become 0.
QRect ToGeometry(const SkinRect& rect);

// Moves `window` to the rectangle of `key` (position and size). Returns it.
SkinRect PlaceControl(QWidget& window, const SkinIni& ini, std::string_view section, std::string_view key);
// Moves `window` to the rectangle's left and top, keeping its size, and repaints.
SkinRect PlaceAtPosition(QWidget& window, const SkinIni& ini, std::string_view section, std::string_view key);

} // namespace tarvelon::skin
