// A control's place in a skin INI: "left,top,width,height".
#pragma once

#include <string_view>

namespace tarvelon::skin {

struct SkinRect
{
    int left = 1;
    int top = 1;
    int width = 1;
    int height = 1;

    bool operator==(const SkinRect&) const = default;
    // A rectangle left at (1, 1) marks a control the skin leaves out.
    bool IsHidden() const { return left == 1 && top == 1; }
};

// The value a skin INI read falls back to when a key is missing.
inline constexpr std::string_view kDefaultSkinRect = "1,1,1,1,x";
// Values are read into a 260-character buffer; longer ones are cut.
inline constexpr int kSkinRectCapacity = 260;

// Parses four comma-separated decimal integers; anything after the fourth comma
// is ignored. Each item is read like atoi: optional blanks, an optional sign and
// the leading digits; an item without digits is 0, values saturate at the int
// range. A rectangle with fewer than four items keeps 1 for each missing one, the
// same as the default rectangle, so a cut value never yields a zero-sized control.
SkinRect ParseSkinRect(std::string_view text);

} // namespace tarvelon::skin
