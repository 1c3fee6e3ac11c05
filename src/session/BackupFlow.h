// The window's backup and restore: the button menu that offers them, the file
// dialogs that pick the file, and the session operations behind them. No
// widget: the view shows the menu and routes the chosen command here.
#pragma once

#include "ids/MainWindowIds.h"
#include "platform/Prompts.h"

#include <string>
#include <vector>

namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

class KeyboardSession;

struct ButtonMenuItem
{
    int command;
    std::string text;
};

// Restore, backup and the firmware update, labelled from the language at the
// moment the menu is shown.
std::vector<ButtonMenuItem> ButtonMenuItems(const language::TextLookup& texts);

// The save dialog of a backup: ".fwc" filter, asks before overwriting.
platform::FileDialogs::Options BackupSaveOptions();
// The open dialog of a restore.
platform::FileDialogs::Options BackupOpenOptions();

enum class BackupOutcome { Cancelled, Written, Failed };

// Asks for a file, then saves the profile store to it under workingDataLock.
BackupOutcome BackupWithDialog(KeyboardSession& session, platform::FileDialogs& dialogs);

// Asks for a file, then restores it: refused files show their messages and
// change nothing. True when the profile store now holds the file's content.
bool RestoreWithDialog(KeyboardSession& session, platform::FileDialogs& dialogs);

} // namespace tarvelon::session
