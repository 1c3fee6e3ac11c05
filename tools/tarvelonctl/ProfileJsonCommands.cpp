// tarvelonctl export and import: the readable JSON profile format, from the
// keyboard or a backup file, and back onto the keyboard as a restore does.
#include "Commands.h"
#include "device/DeviceLink.h"
#include "keys/KeyIds.h"
#include "language/LanguageFileTexts.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "profiles/BackupRestore.h"
#include "profiles/KeyboardSync.h"
#include "profiles/ProfileJson.h"
#include "session/OutsideChanges.h"

#include <iostream>
#include <mutex>

#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::tools {

namespace {

// The action word picks the wording in both forms: exactly "Exported" gives the JSON key
// "exported" and the text "to", and any other word gives "imported" and "from". RunExport and
// RunImport therefore have to pass their word with that spelling.
void Report(ToolContext& context, bool json, const std::string& action, const std::string& file,
            std::size_t macroCount)
{
    if (json) {
        // Exporting 5 macros to a.json prints {"exported":"a.json","macros":5}. The count is cast
        // because a JSON value has no constructor for std::size_t.
        const QJsonObject object{
            {action == "Exported" ? "exported" : "imported", QString::fromStdString(file)},
            {"macros", static_cast<int>(macroCount)}};
        context.Out() << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    } else {
        context.Out() << action << " three slots and " << macroCount << " macros "
                      << (action == "Exported" ? "to " : "from ") << file << "\n";
    }
}

} // namespace

int RunExport(std::span<const std::string_view> args, ToolContext& context)
{
    const std::optional<ToolArgs> parsed = ParseToolArgs(args, kOptJson | kOptFrom, "export", context);
    if (!parsed)
        return kExitSetup;
    // A lone "-" gets here as a positional word, because ParseToolArgs refuses just those words
    // that start with "--" and go on after it.
    if (parsed->positional.size() != 1 || parsed->positional[0].empty()) {
        context.Err() << "usage: tarvelonctl export [--json] FILE.json [--from BACKUP.fwc]\n";
        return kExitSetup;
    }
    const std::string target(parsed->positional[0]);
    const bool toStdout = target == "-";
    if (!toStdout) {
        // Checked before the keyboard or the backup is read, so that a bad target fails early. The
        // write further down can still fail and is tested on its own.
        if (const std::string why = UnwritableReason(target); !why.empty()) {
            context.Err() << "tarvelonctl: cannot write " << target << ": " << why << "\n";
            return kExitFile;
        }
    }
    const language::LanguageFileTexts texts(platform::ProgramFolder() / "Lang0409.ini");
    std::optional<profiles::ProfileStore> store;
    // With --from the store comes out of the backup file and the keyboard is not opened, so this
    // form works with none attached.
    if (parsed->from) {
        std::string error;
        store = profiles::ReadStoreFile(*parsed->from, &error);
        if (!store) {
            // An empty reason means the file itself could be read, so the fault lies in its
            // content and the text from ReadStoreFile is shown instead.
            const std::string why = UnreadableReason(*parsed->from);
            context.Err() << "tarvelonctl: cannot read " << *parsed->from
                          << (why.empty() ? " as a profile file: " + error : ": " + why) << "\n";
            return kExitFile;
        }
    } else {
        int exitCode = kExitOk;
        device::DeviceLink* link = context.AttachedKeyboard(exitCode);
        if (!link)
            return exitCode;
        // This step cannot end the export: when the keyboard does not give its default map, the
        // built-in one is returned with a note on the error stream.
        const keys::KeyMapBlock defaultMap = KeyboardDefaultKeyMap(*link, context);
        profiles::DeviceLinkPort port(*link);
        store = profiles::ReadStoreFromKeyboard(port, defaultMap, texts);
        if (!store) {
            context.Err() << "tarvelonctl: could not read the key maps and macros from the keyboard\n";
            return kExitDevice;
        }
    }
    const std::string document = profiles::ExportProfileJson(*store);
    // The document is the whole of the standard output here. Returning before Report keeps its
    // summary line out of the JSON, even when --json was given.
    if (toStdout) {
        context.Out() << document;
        return kExitOk;
    }
    if (const platform::FileResult written = platform::WriteFileAtomically(target, document); !written) {
        context.Err() << "tarvelonctl: cannot write " << target << ": " << written.message << "\n";
        return kExitFile;
    }
    Report(context, parsed->json, "Exported", target, store->Macros().size());
    return kExitOk;
}

int RunImport(std::span<const std::string_view> args, ToolContext& context)
{
    const std::optional<ToolArgs> parsed = ParseToolArgs(args, kOptJson, "import", context);
    if (!parsed)
        return kExitSetup;
    if (parsed->positional.size() != 1 || parsed->positional[0].empty()) {
        context.Err() << "usage: tarvelonctl import [--json] FILE.json\n";
        return kExitSetup;
    }
    const std::string file(parsed->positional[0]);
    // The whole file is checked before the keyboard is even opened.
    const std::optional<std::string> text = platform::ReadWholeFile(file);
    if (!text) {
        context.Err() << "tarvelonctl: cannot read " << file << ": " << UnreadableReason(file)
                      << "; nothing was written\n";
        return kExitFile;
    }
    // Not const, because the store is moved out of it further down.
    profiles::ProfileJsonImport imported = profiles::ImportProfileJson(*text);
    // A missing store is the sign of a refused document, and error then holds the text for the
    // user. Past this check the store can be dereferenced.
    if (!imported.store) {
        context.Err() << "tarvelonctl: " << file << ": " << imported.error << "; nothing was written\n";
        return kExitFile;
    }
    // AttachedKeyboard sets this when it returns null, so a setup failure and a missing keyboard
    // leave with different codes.
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (!link)
        return exitCode;
    const language::LanguageFileTexts texts(platform::ProgramFolder() / "Lang0409.ini");
    // Prompt texts go to the error stream, which leaves the standard output to the result line
    // that a script may parse.
    StreamPrompt prompt(context.Err());
    const KeyboardProfiles keyboardProfiles(*link, context, prompt, texts);
    // Counted now because the store is moved into RestoreStore below; asking it afterwards would
    // read a moved-from object.
    const std::size_t macroCount = imported.store->Macros().size();
    // Both kinds are noted in one go since a restore replaces key maps and macros together. The
    // returns above come before this line, so a refused file or an absent keyboard sends no notice
    // to running programs.
    context.NoteChange(session::kChangedKeyMaps | session::kChangedMacros);
    const profiles::RestoreResult result =
        profiles::RestoreStore(keyboardProfiles.Services(), std::move(*imported.store));
    // Shown for success and failure alike, so the details of the upload come before the plain
    // error line and the exit code below.
    profiles::ShowUploadOutcome(keyboardProfiles.Services(), result.upload);
    if (!profiles::Reached(result.upload)) {
        context.Err() << "tarvelonctl: the keyboard did not take the imported profiles\n";
        return kExitDevice;
    }
    Report(context, parsed->json, "Imported", file, macroCount);
    return kExitOk;
}

int RunKeys(std::span<const std::string_view> args, ToolContext& context)
{
    // The list comes from the program's own key table, so neither an argument nor a keyboard is
    // needed.
    if (!args.empty()) {
        context.Err() << "tarvelonctl keys: takes no arguments\n";
        return kExitSetup;
    }
    for (const std::string& name : keys::NamedKeyIds())
        context.Out() << name << "\n";
    // FN is printed by hand after the names from NamedKeyIds, one name to a line like the rest.
    context.Out() << "FN\n";
    return kExitOk;
}

} // namespace tarvelon::tools
