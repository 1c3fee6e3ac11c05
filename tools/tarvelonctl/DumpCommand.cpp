// tarvelonctl dump: a readable listing of a profile store file or backup.
#include "Commands.h"
#include "language/LanguageFileTexts.h"
#include "platform/Paths.h"
#include "profiles/BackupFile.h"
#include "profiles/StoreFile.h"
#include "profiles/StoreListing.h"

#include <ostream>

namespace tarvelon::tools {

// Works from the file alone and never opens the keyboard. The listing goes to the output stream
// and warnings to the error stream, so JSON output stays parseable.
int RunDump(std::span<const std::string_view> args, ToolContext& context)
{
    bool json = false;
    std::string_view fileArg;
    // "--json" may stand before or after the file. A second plain word, or an empty one, clears
    // the file name, which leads to the usage message below.
    for (std::string_view arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (fileArg.empty() && !arg.empty()) {
            fileArg = arg;
        } else {
            fileArg = {};
            break;
        }
    }
    // The size test catches a repeated option: "--json --json a" leaves a valid file name but has
    // three words.
    if (fileArg.empty() || args.size() > 2) {
        context.Err() << "usage: tarvelonctl dump [--json] <file>\n";
        return kExitSetup;
    }
    const std::filesystem::path file(fileArg);
    std::string error;
    const std::optional<profiles::ProfileStore> store = profiles::ReadStoreFile(file, &error);
    if (!store) {
        // An empty reason means the file opens but its content was refused, so the parser's own
        // error is shown instead.
        const std::string why = UnreadableReason(file);
        context.Err() << "tarvelonctl: cannot read " << file.string()
                      << (why.empty() ? " as a profile file: " + error : ": " + why) << "\n";
        return kExitFile;
    }
    // A bad header only earns a warning; the store was parsed, so it is still listed and the exit
    // code stays 0.
    if (profiles::CheckBackupFile(file).headerFailed) {
        context.Err() << "tarvelonctl: warning: the header of " << file.string()
                      << " fails the backup checks; the program would refuse to restore it\n";
    }
    const language::LanguageFileTexts texts(platform::ProgramFolder() / "Lang0409.ini");
    context.Out() << (json ? profiles::ListStoreJson(*store, texts) : profiles::ListStoreText(*store, texts));
    return kExitOk;
}

} // namespace tarvelon::tools
