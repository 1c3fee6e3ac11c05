// The names a screen reader gives the profile manager and the update dialog:
// their buttons show their captions as pictures, so the names come from the
// language file, set each time the dialog opens (the language may have changed).
#pragma once

namespace tarvelon::language {
class TextLookup;
}
namespace tarvelon::skin {
class CBaseDialog;
}

namespace tarvelon::ui {

void NameProfileDialog(skin::CBaseDialog& dialog, const language::TextLookup& texts);
void NameUpdateDialog(skin::CBaseDialog& dialog, const language::TextLookup& texts);

} // namespace tarvelon::ui
