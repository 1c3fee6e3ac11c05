// tarvelonctl backup: the attached keyboard's key assignments and macros, as a
// profile file the program can restore.
#include "Commands.h"
#include "language/LanguageFileTexts.h"
#include "platform/Paths.h"
#include "profiles/KeyboardSync.h"
#include "profiles/StoreFile.h"

#include <ostream>

namespace tarvelon::tools {

int RunBackup(std::span<const std::string_view> args, ToolContext& context)
{
    if (args.size() != 1 || args[0].empty()) {
        context.Err() << "usage: tarvelonctl backup <file>\n";
        return kExitSetup;
    }
    const std::filesystem::path file(args[0]);
    // A path that cannot take the file is refused before the keyboard is read.
    if (const std::string why = UnwritableReason(file); !why.empty()) {
        context.Err() << "tarvelonctl: cannot write " << file.string() << ": " << why << "\n";
        return kExitFile;
    }
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (link == nullptr) {
        return exitCode;
    }
    // Assignments are stored relative to what each key does by default, so the
    // keyboard's own default map decides; the built-in one stands in when it
    // cannot be read, as in the program.
    keys::KeyMapBlock defaultMap = keys::BuiltInDefaultKeyMap();
    if (link->CmdReadDefaultKeyMap(defaultMap) != device::LINK_OK) {
        defaultMap = keys::BuiltInDefaultKeyMap();
        context.Err()
            << "tarvelonctl: the keyboard's default key map could not be read; using the built-in one\n";
    }
    const language::LanguageFileTexts texts(platform::ProgramFolder() / "Lang0409.ini");
    profiles::DeviceLinkPort port(*link);
    if (profiles::BuildStoreFileFromKeyboard(port, defaultMap, texts, file) != 1) {
        context.Err()
            << "tarvelonctl: could not read the key maps and macros from the keyboard, or could not write "
            << file.string() << "; nothing was written\n";
        return kExitDevice;
    }
    std::string error;
    const std::optional<profiles::ProfileStore> written = profiles::ReadStoreFile(file, &error);
    context.Out() << "Saved the keyboard's three slots";
    if (written) {
        context.Out() << " and " << written->Macros().size() << " macros";
    }
    context.Out() << " to " << file.string() << "\n";
    return kExitOk;
}

} // namespace tarvelon::tools
