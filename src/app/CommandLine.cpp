/*
 * Compares the whole argument with each switch name, folding ASCII letters only: "/KILL" gives
 * Kill, "/Killx" gives None.
 */
#include "app/CommandLine.h"

#include "platform/TextCodec.h"

namespace tarvelon::app {

Switch ParseSwitch(std::string_view argument)
{
    if (platform::EqualsIgnoreAsciiCase(argument, "/Kill"))
        return Switch::Kill;
    if (platform::EqualsIgnoreAsciiCase(argument, "/Start"))
        return Switch::Start;
    return Switch::None;
}

} // namespace tarvelon::app
