// tarvelonctl's subcommands. To add one: write tools/tarvelonctl/<Name>Command.cpp
// defining its Run function (declared below), then add one line to kCommands in
// Commands.cpp. The CMake target picks up every .cpp of this folder.
#pragma once

#include "ToolContext.h"
#include "keys/KeyMapCodec.h"
#include "platform/Prompts.h"
#include "profiles/KeyboardPort.h"
#include "profiles/ProfileServices.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreFile.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::tools {

// Exit codes shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSetup = 1;      // usage error, or the transport library cannot be loaded
inline constexpr int kExitNoKeyboard = 2; // no keyboard attached
inline constexpr int kExitDevice = 3;     // the keyboard did not do what was asked
inline constexpr int kExitFile = 4;       // the named file cannot be read or written, or is refused

struct ExitCode
{
    int code = 0;
    std::string_view meaning;
};
// The one table --help prints; docs/tarvelonctl.1 repeats it.
inline constexpr std::array<ExitCode, 5> kExitCodes{{
    {kExitOk, "done"},
    {kExitSetup, "usage error (unknown command, bad argument, refused value), or the transport library "
                 "cannot be loaded"},
    {kExitNoKeyboard, "no Nivora-X1 keyboard is attached"},
    {kExitDevice, "the keyboard refused or did not answer a read or write"},
    {kExitFile, "the named file cannot be read or written, or is refused (not a profile, invalid JSON); "
                "nothing was written"},
}};

// The options a subcommand takes besides its positional words.
struct ToolArgs
{
    bool json = false;
    std::optional<int> slot;         // --slot 0-2
    std::optional<int> mode;         // --mode 0-3
    std::optional<std::string> from; // --from FILE
    std::vector<std::string_view> positional;
};
enum ToolOption : unsigned { kOptJson = 1, kOptSlot = 2, kOptMode = 4, kOptFrom = 8 };
// Parses args, allowing the options in `allowed` (ToolOption bits). nullopt,
// with the reason written to context.Err(), for an option not allowed, a
// missing or out-of-range value, or an option given twice.
std::optional<ToolArgs> ParseToolArgs(std::span<const std::string_view> args, unsigned allowed,
                                      std::string_view command, ToolContext& context);

// Messages the profile code would show in a box go to the error stream.
class StreamPrompt : public platform::Prompt
{
public:
    explicit StreamPrompt(std::ostream& out) : m_out(out) {}
    platform::PromptAnswer Show(const std::string& text, const std::string&, platform::PromptButtons buttons,
                                bool) override;

private:
    std::ostream& m_out;
};

// The keyboard's default key map, the built-in one (with a note on the
// error stream) when it cannot be read: assignments are relative to it.
keys::KeyMapBlock KeyboardDefaultKeyMap(device::DeviceLink& link, ToolContext& context);

// The profile code's services on the attached keyboard, over a store pair of
// the command's own: what a restore or an import runs with.
class KeyboardProfiles
{
public:
    KeyboardProfiles(device::DeviceLink& link, ToolContext& context, platform::Prompt& prompt,
                     const language::TextLookup& texts);
    const profiles::ProfileServices& Services() const { return m_services; }
    const profiles::ProfileStore& Store() const { return m_profileStore; }

private:
    keys::KeyMapBlock m_defaultMap;
    profiles::ProfileStore m_profileStore;
    profiles::ProfileStore m_appliedStore;
    std::recursive_mutex m_workingDataLock;
    std::recursive_mutex m_appliedDataLock;
    profiles::StoreSet m_stores;
    profiles::DeviceLinkPort m_port;
    profiles::ProfileServices m_services;
};

// The slot to work on: `asked` when given, else the keyboard's active slot;
// nullopt (reason written, exitCode set) when it cannot be read.
std::optional<int> SlotToUse(std::optional<int> asked, device::DeviceLink& link, ToolContext& context,
                             int& exitCode);

// A subcommand: its arguments (after the subcommand's name) and the shared context; returns the exit code.
using CommandMain = int (*)(std::span<const std::string_view> args, ToolContext& context);

struct Command
{
    std::string_view name;
    std::string_view usage;   // arguments, e.g. "<file>"; empty for none
    std::string_view summary; // one line for the help text
    CommandMain run;
};

std::span<const Command> Commands();
// The command a first argument names; "lighting set" is reached through "lighting".
const Command* FindCommand(std::string_view name);

// Why `file` cannot be read, in the system's words ("Permission denied"); empty when it can.
std::string UnreadableReason(const std::filesystem::path& file);
// Why no file can be written at `file`; empty when nothing stands in the way yet.
std::string UnwritableReason(const std::filesystem::path& file);

int RunInfo(std::span<const std::string_view> args, ToolContext& context);
int RunBackup(std::span<const std::string_view> args, ToolContext& context);
int RunRestore(std::span<const std::string_view> args, ToolContext& context);
int RunDump(std::span<const std::string_view> args, ToolContext& context);
int RunAutoSwitch(std::span<const std::string_view> args, ToolContext& context);
int RunSlot(std::span<const std::string_view> args, ToolContext& context);
int RunLighting(std::span<const std::string_view> args, ToolContext& context);
int RunColour(std::span<const std::string_view> args, ToolContext& context);
int RunExport(std::span<const std::string_view> args, ToolContext& context);
int RunImport(std::span<const std::string_view> args, ToolContext& context);
int RunKeys(std::span<const std::string_view> args, ToolContext& context);
int RunOpenRgb(std::span<const std::string_view> args, ToolContext& context);
int RunLights(std::span<const std::string_view> args, ToolContext& context);

} // namespace tarvelon::tools
