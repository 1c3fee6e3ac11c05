// tarvelonctl's subcommands. To add one: write tools/tarvelonctl/<Name>Command.cpp
// defining its Run function (declared below), then add one line to kCommands in
// Commands.cpp. The CMake target picks up every .cpp of this folder.
#pragma once

#include "ToolContext.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tarvelon::tools {

// Exit codes shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSetup = 1;      // usage error, or the transport library cannot be loaded
inline constexpr int kExitNoKeyboard = 2; // no keyboard attached
inline constexpr int kExitDevice = 3;     // the keyboard did not do what was asked
inline constexpr int kExitFile = 4;       // the named file cannot be read or written, or is no profile file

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

// Why `file` cannot be read, in the system's words ("Permission denied"); empty when it can.
std::string UnreadableReason(const std::filesystem::path& file);
// Why no file can be written at `file`; empty when nothing stands in the way yet.
std::string UnwritableReason(const std::filesystem::path& file);

int RunInfo(std::span<const std::string_view> args, ToolContext& context);
int RunBackup(std::span<const std::string_view> args, ToolContext& context);
int RunRestore(std::span<const std::string_view> args, ToolContext& context);
int RunDump(std::span<const std::string_view> args, ToolContext& context);
int RunAutoSwitch(std::span<const std::string_view> args, ToolContext& context);

} // namespace tarvelon::tools
