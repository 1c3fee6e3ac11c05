/*
 * Gives screen-reader names to the key editor's controls in three passes: tooltip texts by control
 * id, then the text of a neighbouring label, then fixed entries from the text lookup. The dialog
 * itself is named last, from its heading. Label and heading texts are read from the widgets as
 * they stand, so this has to run again after each change of caption or language. An id with no
 * control is skipped.
 */
#include "ui/composite/CompositeNames.h"

#include "ids/CompositeIds.h"
#include "language/TextLookup.h"
#include "session/CompositeEditor.h"
#include "skin/BaseDialog.h"
#include "ui/AccessibleText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tarvelon::ui {

namespace {

namespace c = ids::composite;

// Controls named by the label placed beside them.
constexpr std::pair<int, int> kLabelled[] = {
    {c::kKeyboardMode, c::kKeyboardModeLabel},
    {c::kMouseMode, c::kMouseModeLabel},
    {ids::kMacroPlayCountId, ids::kMacroPlayCountLabel},
    {ids::kMacroRecordDelayId, ids::kMacroRecordDelayLabel},
};

// Controls with no label of their own.
constexpr std::pair<int, const char*> kNamed[] = {
    {ids::kMacroAddId, "A11Y_MACRO_ADD"},  {ids::kMacroDeleteId, "A11Y_MACRO_DELETE"},
    {ids::kMacroListId, "MACRO_SETTING"},  {ids::kMacroActionListId, "A11Y_MACRO_ACTIONS"},
    {c::kMouseCombo, "IDS_MACRO_MOU_KEY"}, {c::kMediaCombo, "MULTI_MEDIA"},
    {c::kFunctionCombo, "FUNCTION_KEY"},
};

} // namespace

void NameCompositeControls(skin::CBaseDialog& dialog, const language::TextLookup& texts,
                           std::span<const session::ControlText> tips)
{
    for (const session::ControlText& tip : tips)
        if (QWidget* control = dialog.Control(tip.id))
            SetAccessibleText(*control, QString::fromStdString(tip.text));
    // The label is read only when it really is a QLabel; if either half of a pair is missing, the
    // control keeps the name it had.
    for (const auto& [id, labelId] : kLabelled) {
        QWidget* control = dialog.Control(id);
        const auto* label = qobject_cast<QLabel*>(dialog.Control(labelId));
        if (control && label)
            SetAccessibleText(*control, label->text());
    }
    for (const auto& [id, key] : kNamed) {
        QWidget* control = dialog.Control(id);
        if (!control)
            continue;
        // The table holds lookup keys, not words, so the name follows whatever language the lookup
        // serves at this call.
        const QString name = QString::fromStdString(texts.Text(key));
        SetAccessibleText(*control, name);
        // The macro list's name field is a control of its own.
        if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit())
            SetAccessibleText(*box->lineEdit(), name);
    }
    // The dialog has no title bar: its heading says what it edits.
    if (const auto* heading = qobject_cast<QLabel*>(dialog.Control(c::kHintTitle)))
        SetAccessibleText(dialog, heading->text());
}

} // namespace tarvelon::ui
