/*
 * Joins the file dialogs to the session's backup and restore: a dialog yields a path or nothing,
 * and a path is handed to the session, which does the work. Both dialogs share one set of options
 * and differ only in the overwrite question.
 */
#include "session/BackupFlow.h"

#include "language/TextLookup.h"
#include "session/KeyboardSession.h"

namespace tarvelon::session {

namespace {

constexpr const char* kBackupFilter = "(*.fwc)|*.fwc|(*.*)|*.*||";

platform::FileDialogs::Options BackupDialogOptions(bool askOverwrite)
{
    return {.filter = kBackupFilter,
            .defaultExtension = "fwc",
            .initialFile = "*.fwc",
            .initialFolder = "",
            .askOverwrite = askOverwrite};
}

} // namespace

// The texts are looked up on each call, so a menu built after a language change shows the new
// language.
std::vector<ButtonMenuItem> ButtonMenuItems(const language::TextLookup& texts)
{
    return {{ids::ID_MENU_RESTORE, texts.Text("MENU_1")},
            {ids::ID_MENU_BACKUP, texts.Text("MENU_2")},
            {ids::ID_UPDATE_DIALOG, texts.Text("MENU_UPDATE")}};
}

platform::FileDialogs::Options BackupSaveOptions()
{
    return BackupDialogOptions(true);
}

platform::FileDialogs::Options BackupOpenOptions()
{
    return BackupDialogOptions(false);
}

BackupOutcome BackupWithDialog(KeyboardSession& session, platform::FileDialogs& dialogs)
{
    const std::optional<std::string> path = dialogs.SaveFile(BackupSaveOptions());
    if (!path)
        return BackupOutcome::Cancelled;
    // Only a return of 1 counts as written; any other value is a failure.
    return session.BackupTo(*path) == 1 ? BackupOutcome::Written : BackupOutcome::Failed;
}

bool RestoreWithDialog(KeyboardSession& session, platform::FileDialogs& dialogs)
{
    const std::optional<std::string> path = dialogs.OpenFile(BackupOpenOptions());
    // A cancelled dialog and a refused file both give false; the caller cannot tell them apart
    // here.
    if (!path)
        return false;
    return session.RestoreFrom(*path).restored;
}

} // namespace tarvelon::session
