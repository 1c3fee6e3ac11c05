// The macro page of the key editor: creates its controls on the editor's
// dialog, binds them by id to the macro editor and paints what it reports.
#pragma once

#include "keys/KeyStroke.h"
#include "skin/PngButton.h"

#include <functional>

namespace tarvelon::session {
class MacroEditor;
}
namespace tarvelon::skin {
class CBaseDialog;
} // namespace tarvelon::skin
namespace tarvelon::language {
class TextLookup;
} // namespace tarvelon::language
namespace tarvelon::uikit {
class CReportCtrl;
}
class QComboBox;
class QLineEdit;

namespace tarvelon::ui {

class MacroPageView
{
public:
    MacroPageView(skin::CBaseDialog& dialog, session::MacroEditor& model, const language::TextLookup& texts);

    // Creates the page's controls on the dialog and registers them by id.
    void Create(const skin::FaceSurfaces& faces);
    void ApplyLanguage();
    void SetShown(bool shown);
    void Render();
    // A button of the page by id; false for ids that are not the page's.
    bool OnCommand(int id);
    // A key event while the page is shown; true when it is swallowed.
    bool OnKey(const keys::KeyStroke& stroke);
    // Ends an open cell editor: accepted before a commit writes, dropped on Cancel.
    // The editor's model closes the page itself.
    void EndCellEditing(bool accept);

    // Told after every change the dialog must paint (its Apply follows).
    std::function<void()> changed;

private:
    void ShowList();
    void ShowRows();
    void OnCellClick(int row, int column);
    void Changed();

    skin::CBaseDialog& m_dialog;
    session::MacroEditor& m_model;
    const language::TextLookup& m_texts;
    QComboBox* m_list = nullptr;
    uikit::CReportCtrl* m_rows = nullptr;
    QLineEdit* m_playCount = nullptr;
    bool m_shown = false;
    bool m_rendering = false;
};

} // namespace tarvelon::ui
