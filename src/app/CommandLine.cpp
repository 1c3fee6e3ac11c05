#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace tarvelon::app {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

Switch ParseSwitch(std::string_view argument)
{
    if (EqualsIgnoringCase(argument, "/Kill"))
        return Switch::Kill;
    if (EqualsIgnoringCase(argument, "/Start"))
        return Switch::Start;
    return Switch::None;
}

} // namespace tarvelon::app
