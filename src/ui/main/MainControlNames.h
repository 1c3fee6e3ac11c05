// The names a screen reader gives the main window's controls that show no
// caption of their own (pictures, indicators, lists and sliders named by the
// label beside them), from the language file so that they follow the language.
#pragma once

namespace tarvelon::language {
class TextLookup;
}
namespace tarvelon::skin {
class CBaseDialog;
}

namespace tarvelon::ui {

void NameMainControls(skin::CBaseDialog& dialog, const language::TextLookup& texts);

} // namespace tarvelon::ui
