// Text format flags as the skin's button tables give them, and their Qt form.
#pragma once

#include <cstdint>

namespace tarvelon::skin {

inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_VCENTER = 0x0004;
inline constexpr uint32_t DT_BOTTOM = 0x0008;
inline constexpr uint32_t DT_WORDBREAK = 0x0010;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_EXPANDTABS = 0x0040;
inline constexpr uint32_t DT_NOCLIP = 0x0100;
inline constexpr uint32_t DT_NOPREFIX = 0x0800;

// Centred both ways on a single line: the button default.
inline constexpr uint32_t kDefaultTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Returns the flags for QPainter::drawText (alignment and text flags) that lay
// text out as the DT_ flags do. Vertical centring and bottom alignment only apply
// to single-line text, as with the platform's own text drawing; unknown bits are
// ignored.
int QtTextFlags(uint32_t format);

} // namespace tarvelon::skin
