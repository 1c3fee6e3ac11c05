#include "skin/SkinRect.h"

#include <array>
#include <climits>
#include <cstdint>

namespace tarvelon::skin {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// atoi without its undefined overflow: saturates instead.
int ParseItem(std::string_view item)
{
    size_t i = 0;
    while (i < item.size() && IsBlank(item[i])) {
        ++i;
    }
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
        negative = item[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i) {
        value = value * 10 + (item[i] - '0');
        if (value > int64_t{INT_MAX} + 1) {
            value = int64_t{INT_MAX} + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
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
