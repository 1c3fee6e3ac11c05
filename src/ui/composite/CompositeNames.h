// The names a screen reader gives the key editor's controls that show no
// caption of their own: picture buttons, and the boxes and lists named by the
// label beside them. Called after the captions took the language.
#pragma once

#include <span>

namespace tarvelon::language {
class TextLookup;
}
namespace tarvelon::session {
struct ControlText;
}
namespace tarvelon::skin {
class CBaseDialog;
}

namespace tarvelon::ui {

// `tips` are the picture buttons' tooltips: what they do, in the same words.
void NameCompositeControls(skin::CBaseDialog& dialog, const language::TextLookup& texts,
                           std::span<const session::ControlText> tips);

} // namespace tarvelon::ui
