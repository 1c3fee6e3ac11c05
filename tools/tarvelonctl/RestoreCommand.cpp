// tarvelonctl restore: a profile backup back onto the attached keyboard (all
// three slots and the macros), checked before anything is written.
#include "Commands.h"
#include "language/LanguageFileTexts.h"
#include "platform/Paths.h"
#include "profiles/BackupFile.h"
#include "profiles/BackupRestore.h"
#include "session/OutsideChanges.h"

#include <mutex>
#include <ostream>

namespace tarvelon::tools {

int RunRestore(std::span<const std::string_view> args, ToolContext& context)
{
    // The words are taken as they are, without ParseToolArgs: there are no options here, and a
    // single "--json" would be treated as a file name.
    if (args.size() != 1 || args[0].empty()) {
        context.Err() << "usage: tarvelonctl restore <file>\n";
        return kExitSetup;
    }
    const std::filesystem::path file(args[0]);
    const language::LanguageFileTexts texts(platform::ProgramFolder() / "Lang0409.ini");
    // It is needed this early because the file check below already reports through it, before a
    // keyboard is opened.
    StreamPrompt prompt(context.Err());

    // Refuse a bad file before the keyboard is even opened.
    if (const std::string why = UnreadableReason(file); !why.empty()) {
        context.Err() << "tarvelonctl: cannot read " << file.string() << ": " << why
                      << "; nothing was written\n";
        return kExitFile;
    }
    // Filled by ReadStoreFile alone. When ValidateBackupFile refuses first, the second call is
    // skipped, the text stays empty and the message leaves out its brackets.
    std::string reason;
    if (profiles::ValidateBackupFile(file, prompt, texts) != profiles::BACKUP_VALID ||
        !profiles::ReadStoreFile(file, &reason)) {
        context.Err() << "tarvelonctl: " << file.string() << " is not a profile backup that can be restored"
                      << (reason.empty() ? std::string() : " (" + reason + ")") << "; nothing was written\n";
        return kExitFile;
    }
    // On a null link this holds the code that AttachedKeyboard chose, and it is returned
    // unchanged.
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (link == nullptr) {
        return exitCode;
    }
    const KeyboardProfiles keyboardProfiles(*link, context, prompt, texts);
    context.NoteChange(session::kChangedKeyMaps | session::kChangedMacros);
    // Restore is given the path, not the store parsed above, so a file that changed in between can
    // still be refused here.
    const profiles::RestoreResult result = profiles::Restore(keyboardProfiles.Services(), file);
    if (!result.restored) {
        return kExitFile; // refused by the same checks; the prompt text said why
    }
    profiles::ShowUploadOutcome(keyboardProfiles.Services(), result.upload);
    // A restored store and a reached keyboard are separate results: the file may be accepted while
    // the upload fails, which counts as a device error.
    if (!profiles::Reached(result.upload)) {
        context.Err() << "tarvelonctl: the keyboard did not take the restored profiles\n";
        return kExitDevice;
    }
    // The macro count is taken from the store behind Services(), after the restore has run on it.
    context.Out() << "Restored three slots and " << keyboardProfiles.Store().Macros().size()
                  << " macros from " << file.string() << " to the keyboard\n";
    return kExitOk;
}

} // namespace tarvelon::tools
