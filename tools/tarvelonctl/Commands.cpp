#include "Commands.h"

#include <array>

namespace tarvelon::tools {

namespace {

constexpr std::array kCommands{
    Command{"info", "", "show the attached keyboard's firmware, active slot, macro capacity and modes",
            &RunInfo},
    Command{"backup", "<file>", "save the keyboard's key assignments and macros to a profile file",
            &RunBackup},
    Command{"restore", "<file>",
            "check a profile file, then write its three slots and macros to the keyboard", &RunRestore},
    Command{"dump", "[--json] <file>", "list the assignments and macros of a profile file", &RunDump},
    Command{"autoswitch", "list|add|remove|default|on|off",
            "show or edit which application puts the keyboard on which slot", &RunAutoSwitch},
};

} // namespace

std::span<const Command> Commands()
{
    return kCommands;
}

} // namespace tarvelon::tools
