/*
 * Reads a control's rectangle from the skin INI, moves the widget there and returns the rectangle
 * as read, so a caller can still test IsHidden.
 */
#include "skin/SkinPlacement.h"

#include <algorithm>

#include <QRect>
#include <QWidget>

namespace tarvelon::skin {

QRect ToGeometry(const SkinRect& rect)
{
    // A width of -5 becomes 0; a negative position is kept.
    return QRect(rect.left, rect.top, std::max(rect.width, 0), std::max(rect.height, 0));
}

SkinRect PlaceControl(QWidget& window, const SkinIni& ini, std::string_view section, std::string_view key)
{
    const SkinRect rect = ini.Rect(section, key);
    window.setGeometry(ToGeometry(rect));
    return rect;
}

SkinRect PlaceAtPosition(QWidget& window, const SkinIni& ini, std::string_view section, std::string_view key)
{
    const SkinRect rect = ini.Rect(section, key);
    window.move(rect.left, rect.top);
    window.update();
    return rect;
}

} // namespace tarvelon::skin
