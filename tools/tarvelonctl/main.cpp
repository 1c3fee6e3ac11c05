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
        out << "  " << head << std::string(head.size() < 20 ? 20 - head.size() : 1, ' ') << command.summary
            << "\n";
    }
    using namespace tarvelon::tools;
    out << "\nExit codes:\n"
        << "  " << kExitOk << "  done\n"
        << "  " << kExitSetup << "  usage error, or the transport library cannot be loaded\n"
        << "  " << kExitNoKeyboard << "  no Nivora-X1 keyboard is attached\n"
        << "  " << kExitDevice << "  the keyboard did not do what was asked\n"
        << "  " << kExitFile << "  the named file cannot be read or written, or is not a profile file\n";
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tarvelon::tools;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? kExitSetup : kExitOk;
    }
    for (const Command& command : Commands()) {
        if (command.name == args[0]) {
            ToolContext context(std::cout, std::cerr);
            return command.run(std::span(args).subspan(1), context);
        }
    }
    std::cerr << "tarvelonctl: unknown command \"" << args[0] << "\"\n\n";
    PrintUsage(std::cerr);
    return kExitSetup;
}
