// tarvelonctl: the keyboard and its profile files from the command line.
#include "Commands.h"

#include <iostream>
#include <vector>

namespace {

void PrintUsage(std::ostream& out)
{
    out << "Usage: tarvelonctl <command> [arguments]\n\nCommands:\n";
    for (const auto& command : tarvelon::tools::Commands()) {
        std::string head = std::string(command.name);
        if (!command.usage.empty())
            head += " " + std::string(command.usage);
        // Long heads put their summary on a line of its own.
        constexpr std::size_t kColumn = 34;
        // Summaries start 36 characters in. A head of 20 gets 14 spaces after the two of the
        // indent; a head of 33 or more fails the test and its summary moves to the next line,
        // indented by 36.
        out << "  " << head
            << (head.size() + 1 < kColumn ? std::string(kColumn - head.size(), ' ')
                                          : "\n" + std::string(kColumn + 2, ' '))
            << command.summary << "\n";
    }
    out << "\nKEY is a key's stable name (A, F1, LSHIFT, G1, FN, ...); see the manual page.\n";
    out << "\nExit codes:\n";
    for (const auto& exit : tarvelon::tools::kExitCodes)
        out << "  " << exit.code << "  " << exit.meaning << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tarvelon::tools;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // Help that was asked for goes to the standard output with success. A call without a
        // command is an error, so the same text goes to the error stream.
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? kExitSetup : kExitOk;
    }
    for (const Command& command : Commands()) {
        if (command.name == args[0]) {
            ToolContext context(std::cout, std::cerr);
            // The command's own name is cut off, so each handler sees its arguments from index 0.
            const int exitCode = command.run(std::span(args).subspan(1), context);
            // Closes the keyboard and sends the change notices before main returns; the
            // destructor's second call then does nothing.
            context.Finish();
            return exitCode;
        }
    }
    std::cerr << "tarvelonctl: unknown command \"" << args[0] << "\"\n\n";
    PrintUsage(std::cerr);
    return kExitSetup;
}
