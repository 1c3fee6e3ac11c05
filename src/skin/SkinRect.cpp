#include "skin/SkinRect.h"

#include "platform/Decimal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace tarvelon::skin {

namespace {

// atoi without its undefined overflow: saturates instead.
int ParseItem(std::string_view item)
{
    return static_cast<int>(std::clamp<long long>(platform::ReadDecimal(item), INT_MIN, INT_MAX));
}

} // namespace

SkinRect ParseSkinRect(std::string_view text)
{
    std::array<int, 4> items{1, 1, 1, 1};
    // An empty value holds no numbers at all: the control is left out.
    if (text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) {
        return SkinRect{};
    }
    size_t start = 0;
    for (size_t n = 0; n < items.size(); ++n) {
        const size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        items[n] = ParseItem(item);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return SkinRect{items[0], items[1], items[2], items[3]};
}

} // namespace tarvelon::skin
