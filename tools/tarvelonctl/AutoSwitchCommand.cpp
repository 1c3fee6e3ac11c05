// tarvelonctl autoswitch: the rules of automatic slot switching, as the
// program's own dialog edits them. A running program takes each change at the
// next change of the window in front.
#include "Commands.h"
#include "platform/DesktopReach.h"
#include "platform/RegistryStore.h"
#include "session/AutoSwitchRules.h"

#include <charconv>
#include <optional>
#include <ostream>

namespace tarvelon::tools {

namespace {

constexpr std::string_view kUsage = "usage: tarvelonctl autoswitch list | add NAME SLOT | remove NAME | "
                                    "default SLOT|none | on | off   (SLOT is 0, 1 or 2)";

std::optional<int> ParseSlot(std::string_view text)
{
    int slot = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    if (error != std::errc{} || end != text.data() + text.size() || slot < 0 || slot > 2)
        return std::nullopt;
    return slot;
}

int Finish(session::RuleEdit result, ToolContext& context)
{
    if (result == session::RuleEdit::Done)
        return kExitOk;
    context.Err() << "tarvelonctl autoswitch: " << session::RuleEditMessage(result) << "\n";
    // Nothing was written: a refused value is a usage error, a failed write the machine's.
    return result == session::RuleEdit::WriteFailed ? kExitDevice : kExitSetup;
}

int Usage(ToolContext& context, std::string_view why)
{
    context.Err() << "tarvelonctl autoswitch: " << why << "\n" << kUsage << "\n";
    return kExitSetup;
}

// Says once, on standard error, when this desktop lets the program follow less than every
// application; standard output stays the same for scripts.
void NoteWhatCanBeFollowed(ToolContext& context)
{
    switch (platform::SessionFollowReach()) {
    case platform::FollowReach::Everything:
        break;
    case platform::FollowReach::X11ProgramsOnly:
        context.Err() << "tarvelonctl autoswitch: on this desktop only X11 programs can be followed; "
                         "it does not tell which Wayland window is in front\n";
        break;
    case platform::FollowReach::Nothing:
        context.Err() << "tarvelonctl autoswitch: on this desktop no application can be followed; "
                         "it does not tell which window is in front\n";
        break;
    }
}

} // namespace

int RunAutoSwitch(std::span<const std::string_view> args, ToolContext& context)
{
    platform::RegistryStore store(platform::RegistryStore::DefaultFile());
    session::AutoSwitchRules rules(store);
    if (args.empty())
        return Usage(context, "which action?");
    const std::string_view action = args[0];
    const auto operands = args.subspan(1);

    if (action == "list" && operands.empty()) {
        NoteWhatCanBeFollowed(context);
        const session::AutoSwitchSettings settings = rules.Read();
        // One fact a line, tab-separated, for people and scripts alike.
        context.Out() << "switching\t" << (settings.enabled ? "on" : "off") << "\n";
        context.Out() << "default\t";
        if (settings.defaultSlot >= 0)
            context.Out() << settings.defaultSlot << "\n";
        else
            context.Out() << "none\n";
        for (const session::AutoSwitchRule& rule : settings.rules)
            context.Out() << "rule\t" << rule.slot << "\t" << rule.application << "\n";
        return kExitOk;
    }
    if (action == "add" && operands.size() == 2) {
        const std::optional<int> slot = ParseSlot(operands[1]);
        if (!slot)
            return Usage(context, "SLOT must be 0, 1 or 2");
        return Finish(rules.Add(operands[0], *slot), context);
    }
    if (action == "remove" && operands.size() == 1)
        return Finish(rules.Remove(operands[0]), context);
    if (action == "default" && operands.size() == 1) {
        if (operands[0] == "none")
            return Finish(rules.SetDefault(-1), context);
        const std::optional<int> slot = ParseSlot(operands[0]);
        if (!slot)
            return Usage(context, "the default must be 0, 1, 2 or none");
        return Finish(rules.SetDefault(*slot), context);
    }
    if ((action == "on" || action == "off") && operands.empty()) {
        if (action == "on")
            NoteWhatCanBeFollowed(context);
        return Finish(rules.SetEnabled(action == "on"), context);
    }
    return Usage(context, "unknown action or wrong number of arguments");
}

} // namespace tarvelon::tools
