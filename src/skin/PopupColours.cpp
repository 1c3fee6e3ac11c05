/*
 * Builds the popup palette in two layers: the built-in colours first, then the skin's values over
 * them. A table pairs each INI key with the member it fills, so one loop reads them all, and a
 * value that does not parse costs only its own colour.
 */
#include "skin/PopupColours.h"

#include "platform/TextTrim.h"

#include <array>
#include <charconv>

namespace tarvelon::skin {
namespace {

// "255, 255, 255" and a little room: longer values are not colours.
constexpr int kColourCapacity = 32;

struct ColourKey
{
    std::string_view key;
    QColor PopupColours::*member;
};

// The size must match the number of rows: a larger one would add entries with an empty key and a
// null member pointer, which ReadPopupColours must not write through.
constexpr std::array<ColourKey, 11> kColourKeys{{
    {"Window", &PopupColours::window},
    {"Text", &PopupColours::text},
    {"Base", &PopupColours::base},
    {"AlternateBase", &PopupColours::alternateBase},
    {"Button", &PopupColours::button},
    {"ButtonText", &PopupColours::buttonText},
    {"Highlight", &PopupColours::highlight},
    {"HighlightedText", &PopupColours::highlightedText},
    {"DisabledText", &PopupColours::disabledText},
    {"Line", &PopupColours::line},
    {"Link", &PopupColours::link},
}};

} // namespace

PopupColours DefaultPopupColours()
{
    return {
        .window = QColor(24, 29, 36),
        .text = QColor(232, 238, 244),
        .base = QColor(14, 17, 21),
        .alternateBase = QColor(20, 24, 30),
        .button = QColor(38, 45, 54),
        .buttonText = QColor(222, 230, 238),
        .highlight = QColor(10, 122, 164),
        .highlightedText = QColor(255, 255, 255),
        .disabledText = QColor(104, 115, 129),
        .line = QColor(54, 63, 75),
        .link = QColor(24, 210, 255),
    };
}

PopupColours ReadPopupColours(const SkinIni& ini)
{
    PopupColours colours = DefaultPopupColours();
    for (const ColourKey& entry : kColourKeys) {
        // A missing key reads as an empty value, which the parser rejects, so the default stays.
        if (auto colour = ParseSkinColour(ini.Value(kPopupSection, entry.key, kColourCapacity))) {
            colours.*entry.member = *colour;
        }
    }
    return colours;
}

std::optional<QColor> ParseSkinColour(std::string_view value)
{
    std::array<int, 3> parts{};
    for (size_t i = 0; i < parts.size(); ++i) {
        // The first two parts must end at a comma, while the last takes all that is left.
        // "1,2,3,4" therefore leaves "3,4" as the last part, and it fails below.
        const size_t comma = i + 1 < parts.size() ? value.find(',') : std::string_view::npos;
        if (i + 1 < parts.size() && comma == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view part = platform::Trim(value.substr(0, comma));
        // from_chars skips no leading space, hence the trim, and it stops quietly at the first
        // character that is not part of the number. Comparing end with the end of the part is what
        // turns down "12x".
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || parts[i] < 0 ||
            parts[i] > 255) {
            return std::nullopt;
        }
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return QColor(parts[0], parts[1], parts[2]);
}

} // namespace tarvelon::skin
