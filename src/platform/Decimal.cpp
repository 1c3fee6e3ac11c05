/*
 * Reads a decimal in one pass over the text, without failing: " -12x" gives -12.
 */
#include "platform/Decimal.h"

#include <algorithm>

namespace tarvelon::platform {

long long ReadDecimal(std::string_view text)
{
    constexpr long long kSaturation = 1'000'000'000'000LL;
    std::size_t i = 0;
    while (i < text.size() && std::string_view(" \t\r\n\v\f").find(text[i]) != std::string_view::npos)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(kSaturation, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

} // namespace tarvelon::platform
