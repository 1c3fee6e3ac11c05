/*
 * Holds the single table of subcommands and the two ways into it: the whole list, and a lookup by
 * name. Each row ties a name and its help texts to the function that runs it, so a command that is
 * declared but has no row here cannot be found by name. Both accessors hand out views of the same
 * constant table, which nothing modifies at run time.
 */
#include "Commands.h"

#include <array>

namespace tarvelon::tools {

namespace {

// The array's length is deduced from the rows, so adding one needs no count changed. Names must
// stay unique, since the lookup stops at the first match and a later duplicate would never be
// reached.
constexpr std::array kCommands{
    Command{"info", "[--json]",
            "show the attached keyboard's firmware, active slot, macro capacity and modes", &RunInfo},
    Command{"backup", "<file>", "save the keyboard's key assignments and macros to a profile file",
            &RunBackup},
    Command{"restore", "<file>",
            "check a profile file, then write its three slots and macros to the keyboard", &RunRestore},
    Command{"dump", "[--json] <file>", "list the assignments and macros of a profile file", &RunDump},
    Command{"autoswitch", "list|add|remove|default|on|off",
            "show or edit which application puts the keyboard on which slot", &RunAutoSwitch},
    Command{"slot", "[--json] [0|1|2]", "show the keyboard's active slot, or make another slot active",
            &RunSlot},
    Command{"lighting", "[--json] [--slot N]",
            "show a slot's lighting: mode, brightness, speed, colours, ...", &RunLighting},
    Command{"lighting set", "[--slot N] NAME=VALUE...",
            "change lighting fields: mode= brightness= speed= direction= colour= multicolour= report-rate=",
            &RunLighting},
    Command{"colour", "[--json] KEY #rrggbb [--slot N] [--mode 0-3]",
            "paint one key in a user light mode, on the keyboard and in the slot's .userd file", &RunColour},
    Command{"export", "[--json] FILE.json [--from BACKUP.fwc]",
            "write the three slots' key assignments and the macros as readable JSON (FILE - for stdout)",
            &RunExport},
    Command{"import", "[--json] FILE.json",
            "check a JSON profile, then write it to the keyboard as a restore does", &RunImport},
    Command{"keys", "", "list the stable key names that colour, export and import use", &RunKeys},
    Command{"openrgb", "on [--port N]|off|status [--json]",
            "serve OpenRGB clients (effect engines, scripts) from the running program, or say what it serves",
            &RunOpenRgb},
    Command{"lights", "[suspend|resume|dim|off|leave]",
            "dim the lighting as the screen lock does, bring it back, or choose what the lock does",
            &RunLights},
};

} // namespace

std::span<const Command> Commands()
{
    return kCommands;
}

// The match is exact and case-sensitive: "slot" is found, "Slot" or "slo" gives nullptr, which the
// caller must test. The pointer refers to the static table, so it stays valid and must not be
// freed.
const Command* FindCommand(std::string_view name)
{
    for (const Command& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace tarvelon::tools
