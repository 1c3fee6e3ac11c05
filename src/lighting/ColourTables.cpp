#include "lighting/ColourTables.h"

namespace tarvelon::lighting {

std::string ClampColourText(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    if (digits.empty())
        return digits;
    // Leading zeros go, and anything past three digits is above 255 anyway.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    digits.erase(0, first);
    if (digits.size() > 3 || std::stoi(digits) > 255)
        return "255";
    return digits;
}

} // namespace tarvelon::lighting
