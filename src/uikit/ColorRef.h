// Colours as the program keeps them: red in the low byte (0x00BBGGRR).
#pragma once

#include <cstdint>

#include <QColor>

namespace tarvelon::uikit {

inline QColor ToQColor(uint32_t colourRef)
{
    return QColor(static_cast<int>(colourRef & 0xFF), static_cast<int>((colourRef >> 8) & 0xFF),
                  static_cast<int>((colourRef >> 16) & 0xFF));
}

inline uint32_t ToColorRef(const QColor& colour)
{
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

constexpr uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

} // namespace tarvelon::uikit
