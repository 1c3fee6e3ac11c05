/*
 * Gives two dialogs and their controls accessible names looked up by key in the language texts.
 * Both public functions hand a title key and an id-to-key table to Name, which does the work;
 * after a language change the names follow only when the function is called again.
 */
#include "ui/DialogNames.h"

#include "ids/ProfileDialogIds.h"
#include "ids/UpdateDialogIds.h"
#include "language/TextLookup.h"
#include "skin/BaseDialog.h"
#include "ui/AccessibleText.h"

#include <span>
#include <utility>

namespace tarvelon::ui {

namespace {

using Names = std::span<const std::pair<int, const char*>>;

void Name(skin::CBaseDialog& dialog, const language::TextLookup& texts, const char* title, Names names)
{
    SetAccessibleText(dialog, QString::fromStdString(texts.Text(title)));
    // An id for which Control gives null is skipped. The description is left to its empty default,
    // which clears one set earlier.
    for (const auto& [id, key] : names)
        if (QWidget* control = dialog.Control(id))
            SetAccessibleText(*control, QString::fromStdString(texts.Text(key)));
}

constexpr std::pair<int, const char*> kProfileNames[] = {
    {ids::ID_PROFILE_OK, "PROFILE_OK"},
    {ids::ID_PROFILE_CANCEL, "PROFILE_CANCLE"},
    {ids::ID_PROFILE_ADD, "A11Y_PROFILE_ADD"},
    {ids::ID_PROFILE_LOAD, "A11Y_PROFILE_LOAD"},
    {ids::ID_PROFILE_DELETE, "A11Y_PROFILE_DELETE"},
    {ids::ID_PROFILE_APPLY, "PROFILE_APPLY"},
    {ids::ID_PROFILE_LIST, "DEFAULT_PROFILE_NAME"},
};

// The cancel button shares its key with the profile dialog's, so both read the same text.
constexpr std::pair<int, const char*> kUpdateNames[] = {
    {ids::ID_UPDATE_CANCEL, "PROFILE_CANCLE"},      {ids::ID_UPDATE_START, "A11Y_UPDATE_START"},
    {ids::ID_UPDATE_OPEN, "A11Y_UPDATE_OPEN"},      {ids::ID_UPDATE_BACKUP, "A11Y_UPDATE_BACKUP"},
    {ids::ID_UPDATE_FILE_TEXT, "A11Y_UPDATE_FILE"},
};

} // namespace

void NameProfileDialog(skin::CBaseDialog& dialog, const language::TextLookup& texts)
{
    Name(dialog, texts, "A11Y_PROFILE_MANAGER", kProfileNames);
}

void NameUpdateDialog(skin::CBaseDialog& dialog, const language::TextLookup& texts)
{
    Name(dialog, texts, "A11Y_UPDATE_DIALOG", kUpdateNames);
}

} // namespace tarvelon::ui
